#pragma once

#include <vector>

#include "tools/mkfont/cell.hpp"
#include "tools/mkfont/face.hpp"

namespace mkfont {

// Where ink goes in a cell: the pen's column and the baseline, given as the
// number of cell rows above it (the row of ink that is top rows above the
// baseline lands on cell row baseline - top).
struct Pen {
    int x = 0;
    int baseline = 0;
};

// The baseline that puts the most of the given glyphs wholly inside a cell
// of height rows; of equally good ones, the middle one. glyphs is the ink
// of a set's standard characters; empty boxes do not count.
int choose_baseline(const std::vector<const Ink*>& glyphs, int height);

// Draws ink into the first width columns of cell at pen. A glyph that would
// stick out is moved back inside, horizontally and vertically; one larger
// than the cell keeps its middle part. Returns whether any ink was cut off.
bool place(const Ink& ink, Pen pen, int width, Cell& cell);

} // namespace mkfont
