#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/framebuffer.hpp"

namespace platform {

// How hard the encoder works at compression: standard is zlib's default;
// fast suits large, mostly flat pictures (the font tool's preview sheet),
// where the default effort costs more than drawing them.
enum class PngEffort { standard, fast };

// Encodes a width x height picture as an indexed PNG, in memory. pixels
// holds one byte a pixel, row-major from the top, each the index of its
// colour in palette (1 to 256 colours); the PNG's index is that number, at
// the smallest bit depth that holds the palette. On failure (sizes that do
// not match, a pixel beyond the palette, libpng failing) returns an empty
// vector and sets *error to one line; libpng itself prints nothing.
std::vector<std::uint8_t> encode_png(int width, int height, std::span<const Rgb> palette,
                                     std::span<const std::uint8_t> pixels, PngEffort effort, std::string* error);

} // namespace platform
