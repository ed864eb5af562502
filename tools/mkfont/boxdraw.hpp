#pragma once

#include "tools/mkfont/cell.hpp"

namespace mkfont {

// Whether c is one of the characters that the tool draws itself instead of
// taking them from a font: box drawing and block elements, U+2500-U+259F.
bool isboxchar(char32_t c);

// Draws the box-drawing or block character c into the first width columns
// of cell. Lines run through the middle of those columns and rows, at the
// same place in every cell of the same size, and reach the edges, so they
// join the lines of the neighbouring cells; blocks fill their share of the
// columns and rows exactly. Lines are 2 pixels thick in a cell 20 rows or
// taller and 1 pixel otherwise; heavy lines 4 or 3 pixels.
void drawbox(char32_t c, int width, Cell& cell);

} // namespace mkfont
