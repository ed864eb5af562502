// Placing a font's glyph into a record's cell: the baseline of a set, the
// centring, and what happens to a glyph that does not fit.
#include <gtest/gtest.h>

#include "tools/mkfont/placement.hpp"

namespace {

using mkfont::Cell;
using mkfont::Ink;

Ink box(int width, int height, int left, int top, int advance = 24)
{
    Ink ink;
    ink.bits = Cell(width, height);
    ink.bits.fill(0, 0, width - 1, height - 1);
    ink.left = left;
    ink.top = top;
    ink.advance = advance;
    return ink;
}

// Rows and columns of the cell that hold ink, as first..last.
struct Extent {
    int x0 = -1, x1 = -1, y0 = -1, y1 = -1;
};
Extent extent(const Cell& c)
{
    Extent e;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            if (c.ink(x, y)) {
                if (e.x0 < 0 || x < e.x0)
                    e.x0 = x;
                e.x1 = std::max(e.x1, x);
                if (e.y0 < 0)
                    e.y0 = y;
                e.y1 = y;
            }
    return e;
}

// The baseline puts the most glyphs wholly inside the cell, one odd glyph
// does not move it, and among equally good baselines the middle one wins.
TEST(MkfontPlacement, TheBaselineFitsTheMostStandardGlyphs)
{
    // Typical ideographs: 21 rows above the baseline and 3 below.
    std::vector<Ink> glyphs(10, box(22, 24, 1, 21));
    glyphs.push_back(box(10, 6, 0, 24)); // something high up
    std::vector<const Ink*> all;
    for (const Ink& g : glyphs)
        all.push_back(&g);
    EXPECT_EQ(mkfont::choose_baseline(all, 24), 21);

    // Ink 20 rows tall fits baselines 18 to 22 in 24 rows: the middle, 20.
    const Ink small = box(20, 20, 0, 18);
    EXPECT_EQ(mkfont::choose_baseline({&small}, 24), 20);
}

TEST(MkfontPlacement, GlyphsAreCentredOnTheirAdvanceAndKeptInside)
{
    struct Case {
        const char* what;
        Ink ink;
        mkfont::Pen pen;
        int cellwidth, cellheight, width;
        Extent expected;
        bool cut;
    };
    const Case cases[] = {
        {"as the pen puts it", box(20, 20, 2, 20), {0, 21}, 24, 24, 24, {2, 21, 1, 20}, false},
        {"too far right, moved back", box(10, 4, 20, 10), {0, 21}, 24, 24, 24, {14, 23, 11, 14}, false},
        {"too far left, moved back", box(10, 4, -3, 10), {0, 21}, 24, 24, 24, {0, 9, 11, 14}, false},
        {"above the top, moved down", box(8, 8, 0, 26), {0, 21}, 24, 24, 24, {0, 7, 0, 7}, false},
        {"below the bottom, moved up", box(8, 8, 0, -1), {0, 21}, 24, 24, 24, {0, 7, 16, 23}, false},
        {"wider than the usable columns, cut on both sides", box(14, 4, 0, 10), {0, 12}, 16, 24, 12, {0, 11, 2, 5},
         true},
        {"taller than the cell, cut at top and bottom", box(4, 17, 0, 13), {0, 13}, 16, 15, 16, {0, 3, 0, 14}, true},
    };
    for (const Case& c : cases) {
        Cell cell(c.cellwidth, c.cellheight);
        const bool cut = mkfont::place(c.ink, c.pen, c.width, cell);
        const Extent e = extent(cell);
        EXPECT_EQ(cut, c.cut) << c.what;
        EXPECT_EQ(e.x0, c.expected.x0) << c.what;
        EXPECT_EQ(e.x1, c.expected.x1) << c.what;
        EXPECT_EQ(e.y0, c.expected.y0) << c.what;
        EXPECT_EQ(e.y1, c.expected.y1) << c.what;
    }
}

} // namespace
