#pragma once

#include <span>

#include "ansi/cell.hpp"

// Cells to the framebuffer, through the system's glyph painters: each
// cell's background through a block image, then its glyph from the open
// font set in its foreground. A double-byte character whose halves differ
// in colour is painted as two halves, each in its own colours. A space
// paints no glyph; a cell in line drawing paints the code page 437 glyph of
// its character (line_drawing_glyph); an underlined cell gets its pixel
// row above the bottom one in its foreground, the glyph's colour, with its
// background under it; a concealed one shows only its background.
//
// At 15 dots a glyph has 15 rows in a cell of 16. With join, the 16th row
// of box drawing, blocks and triangles (Big5 A15A, A262-A2AE and the ETEN
// forms F9DD-F9FD; code page 437 B3-DF) repeats the glyph's 15th, and that
// of the shades (F9FE; B0-B2) its 14th, so that lines and blocks meet the
// row below and a shade's dot pattern goes on; every other glyph keeps a
// blank 16th row. Without join every glyph is exactly as painted.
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

// Characters paint_row drew as boxes of their two cells: a pair that the
// eight font files lack and the two files of our own (font/uaofont.hpp)
// have no glyph for, its character in the Private Use Area or in no font,
// or those files not open.
struct Boxes {
    int count = 0;
    int first_column = -1;
};

// Paints cells first to last of row (all when last is -1) with the row's
// top at pixel y and cell 0 at x 0. A pair cut by first or last is painted
// whole. At 24 dots a single-byte glyph is 16 pixels wide in its 12: each
// cell is painted whole before the next, whose background covers the 4
// columns that reach into it, so the cell after last keeps them until it
// is painted too. A pair that the eight files lack is drawn from the two
// files of our own when they are open (font/uaofont.hpp), else as a box.
Boxes paint_row(std::span<const Cell> row, int y, const Look& look, int first = 0, int last = -1);

// The same for a row of a UTF-8 screen, with its Characters (one a cell,
// or none): a single cell with a narrow code paints that double-byte glyph
// narrowed to the cell, a pair of bytes 0 and 0 is a box of its two cells
// (a character Big5 has no form of, not counted in Boxes), and half of a
// two-cell character without its other half shows blank.
Boxes paint_row(std::span<const Cell> row, std::span<const Character> characters, int y, const Look& look,
                int first = 0, int last = -1);

// The box of two cells with its top-left at (x, y) drawn for a character
// that has no glyph: an outline a pixel inside the glyph's square, in
// colour, the box of every character without a glyph.
void paint_box(int x, int y, const Look& look, std::uint8_t colour);

} // namespace ansi
