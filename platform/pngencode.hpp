#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/framebuffer.hpp"

namespace platform {

// How hard the encoder works at compression. standard suits the flat
// 16-colour screens (snapshots, big5vga-type): measured on the demo's and
// big5vga-type's screens it makes files about as small as zlib's default
// level in half its time. fast suits large, mostly flat pictures (the font
// tool's preview sheet), where even that costs more than drawing them.
enum class PngEffort { standard, fast };

// Encodes a width x height picture as an indexed PNG, in memory. pixels
// holds one byte a pixel, row-major from the top, each the index of its
// colour in palette (1 to 256 colours); the PNG's index is that number, at
// the smallest bit depth that holds the palette, every row unfiltered, the
// picture data in one IDAT chunk. Safe to call from several threads at once.
// On failure (sizes that do not match or a width or height beyond 1000000,
// a pixel beyond the palette, no memory) returns an empty vector and sets
// *error to one line.
std::vector<std::uint8_t> encode_png(int width, int height, std::span<const Rgb> palette,
                                     std::span<const std::uint8_t> pixels, PngEffort effort, std::string* error);

} // namespace platform
