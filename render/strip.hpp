#pragma once

#include <cstdint>

// Paints one 8-pixel-wide strip of rows bytes (bit 7 = column x) with its
// top-left pixel at (x, y): set bits take the colour's low 4 bits, clear
// bits leave the screen as it was. Goes through imagesize, getimage and
// putimage only, so the screen's edges are the graphics library's. Rows
// outside 3 to 47 paint nothing: the block would not fit the image buffer.
void putstrip(const std::uint8_t* strip, std::int16_t rows, std::int16_t x, std::int16_t y, std::uint8_t colour);
