#pragma once

#include <span>

#include "ansi/cell.hpp"

// Cells to the framebuffer, through the system's glyph painters: each
// cell's background through a block image, then its glyph from the open
// font set in its foreground. A double-byte character whose halves differ
// in colour is painted as two halves, each in its own colours.
namespace ansi {

// Cells of the font sets: 8x16 at 15 dots (80 columns), 12x24 at 24 dots
// (53 columns, which no 80-column art fits).
struct Grid {
    int cell_width;
    int cell_height;
    int columns; // how many fit 640 pixels
};
Grid grid_of(int dots);

struct Look {
    int dots = 15;
    bool cp437 = false;     // every byte one single-byte glyph: no pairs
    bool join = true;       // 15 dots: box, block and shade glyphs fill the cell's 16th row
    bool ice = false;       // blink drawn as a bright background
    bool blink_on = true;   // the blink phase: off hides blinking glyphs
};

// Paints cells first to last of row (all when last is -1) with the row's
// top at pixel y and cell 0 at x 0. A pair cut by first or last is painted
// whole.
void paint_row(std::span<const Cell> row, int y, const Look& look, int first = 0, int last = -1);

} // namespace ansi
