#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/screen/framebuffer.hpp"

namespace platform {

// How hard the encoder works at compression, against libpng at its
// defaults (zlib's level 6) on the demo's four screens and on big5vga-type's
// screens of both sizes, sparse and dense, plain and ANSI:
//   thorough  no screen larger, in about 2/3 of the time: for the demo's
//             snapshots, whose lines repeated a few pixels apart need the
//             deeper search
//   standard  for big5vga-type's screens: one of text (two colours at most)
//             smaller, in about a fifth of the time; one of more colours
//             (ANSI art) a few percent larger
//   fast      larger files in a fraction of the time: for large, mostly flat
//             pictures (the font tool's preview sheet)
enum class PngEffort { thorough, standard, fast };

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
