#pragma once

#include "tools/mkfont/cell.hpp"

namespace mkfont {

// Whether c is one of the characters that the tool draws itself instead of
// taking them from a font: box drawing and block elements, U+2500-U+259F,
// and the triangles ◢ ◣ ◤ ◥, U+25E2-U+25E5.
bool is_box_char(char32_t c);

// Draws the box-drawing, block or triangle character c into the first
// width columns of cell. Lines run through the middle of those columns and
// rows, at the same place in every cell of the same size, and reach the
// edges, so they join the lines of the neighbouring cells. Blocks fill
// their share of the columns and rows exactly, their vertical shares taken
// of the line (a 15-row cell's line is 16 rows, its last the repeat of the
// cell's last); shades are dot patterns of period 2 across and down; a
// triangle's two sides are a whole row and a whole column of the cell.
// Lines are 2 pixels thick in a cell 20 rows or taller and 1 pixel
// otherwise; heavy lines 4 or 3 pixels.
void draw_box(char32_t c, int width, Cell& cell);

} // namespace mkfont
