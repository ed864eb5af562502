#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct Framebuffer;

// Writes the screen as a 640x480 indexed PNG whose palette index is the
// colour number, in the VGA palette, through write_whole_file (see there:
// a regular file appears whole or not at all, "-" is standard output, a
// device or FIFO is written straight). On failure returns false and puts
// "path: reason" into *error.
bool write_png(const std::string& path, const Framebuffer& screen, std::string* error);

// The screen as a PNG in memory, the same picture as write_png's at an
// effort that suits many screens (see PngEffort: standard, where write_png
// takes thorough), for a program that encodes and writes apart (on other
// threads, say). On failure returns an empty vector with the reason, one
// line, in *error.
std::vector<std::uint8_t> encode_screen(const Framebuffer& screen, std::string* error);

} // namespace platform
