#pragma once

#include <string>

namespace platform {

struct Framebuffer;

// Writes the screen as a 640x480 indexed PNG whose palette index is the
// colour number, in the VGA palette, through write_whole_file (see there:
// a regular file appears whole or not at all, "-" is standard output, a
// device or FIFO is written straight). On failure returns false and puts
// "path: reason" into *error.
bool write_png(const std::string& path, const Framebuffer& screen, std::string* error);

} // namespace platform
