#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen/framebuffer.hpp"

namespace testsupport {

// A PNG as the tests see it: its size, its pixels as RGB, and, for an
// indexed PNG, its palette and the palette index of each pixel.
struct PngImage {
    int width = 0;
    int height = 0;
    bool indexed = false;
    std::vector<std::array<std::uint8_t, 3>> palette; // when indexed
    std::vector<std::uint8_t> index;        // width * height, when indexed
    std::vector<std::array<std::uint8_t, 3>> rgb; // width * height
};

// Reads a PNG; nullopt when it cannot be read.
std::optional<PngImage> read_png(const std::string& path);

// The framebuffer a snapshot shows: a 640x480 indexed PNG whose index is
// the colour number, its palette entries the VGA colours of vga_colours.
// nullopt for any other PNG, with the reason in *why when why is given.
std::optional<platform::Framebuffer> screen_from_png(const std::string& path, std::string* why = nullptr);

} // namespace testsupport
