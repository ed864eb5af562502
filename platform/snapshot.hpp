#pragma once

#include <string>

namespace platform {

struct Framebuffer;

// Writes the screen as a 640x480 indexed PNG whose palette index is the
// colour number, in the VGA palette. The file appears whole or not at all:
// it is written under a temporary name beside path and then renamed. On
// failure returns false and puts the reason into *error.
bool write_png(const std::string& path, const Framebuffer& screen, std::string* error);

} // namespace platform
