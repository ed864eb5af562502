// Box drawing made by the font builder: lines must meet the lines of the
// neighbouring cells, in every cell shape of the two sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/mkfont/boxdraw.hpp"

namespace {

using mkfont::Cell;

// The cells a box character is drawn into: width x height, and the columns
// it may use (a 24-dot single-byte glyph keeps to the 12 of its advance).
struct Shape {
    const char* name;
    int width, height, usable;
};
const Shape shapes[] = {
    {"24-dot double-byte", 24, 24, 24},
    {"24-dot single-byte", 16, 24, 12},
    {"15-dot double-byte", 16, 15, 16},
    {"15-dot single-byte", 8, 15, 8},
};

Cell drawn(char32_t c, const Shape& s)
{
    Cell cell(s.width, s.height);
    mkfont::drawbox(c, s.usable, cell);
    return cell;
}

std::string column(const Cell& cell, int x)
{
    std::string bits;
    for (int y = 0; y < cell.height; ++y)
        bits += cell.ink(x, y) ? '#' : '.';
    return bits;
}

std::string row(const Cell& cell, int y, int width)
{
    std::string bits;
    for (int x = 0; x < width; ++x)
        bits += cell.ink(x, y) ? '#' : '.';
    return bits;
}

// Characters by the weight of the arm they put out on a side, as Unicode
// names them: light, heavy and double, to the right, left, up and down.
struct Arms {
    std::vector<char32_t> right, left, up, down;
};
const Arms light{{0x2500, 0x250C, 0x2514, 0x251C, 0x252C, 0x2534, 0x253C, 0x2576, 0x2553, 0x2559, 0x255F, 0x2565, 0x2568, 0x256B},
                 {0x2500, 0x2510, 0x2518, 0x2524, 0x252C, 0x2534, 0x253C, 0x2574, 0x2556, 0x255C, 0x2562, 0x2565, 0x2568, 0x256B},
                 {0x2502, 0x2514, 0x2518, 0x251C, 0x2524, 0x2534, 0x253C, 0x2575, 0x2558, 0x255B, 0x255E, 0x2561, 0x2567, 0x256A},
                 {0x2502, 0x250C, 0x2510, 0x251C, 0x2524, 0x252C, 0x253C, 0x2577, 0x2552, 0x2555, 0x255E, 0x2561, 0x2564, 0x256A}};
const Arms heavy{{0x2501, 0x250F, 0x2517, 0x2523, 0x2533, 0x253B, 0x254B, 0x257A},
                 {0x2501, 0x2513, 0x251B, 0x252B, 0x2533, 0x253B, 0x254B, 0x2578},
                 {0x2503, 0x2517, 0x251B, 0x2523, 0x252B, 0x253B, 0x254B, 0x2579},
                 {0x2503, 0x250F, 0x2513, 0x2523, 0x252B, 0x2533, 0x254B, 0x257B}};
const Arms twin{{0x2550, 0x2552, 0x2554, 0x2558, 0x255A, 0x255E, 0x2560, 0x2564, 0x2566, 0x2567, 0x2569, 0x256A, 0x256C},
                {0x2550, 0x2555, 0x2557, 0x255B, 0x255D, 0x2561, 0x2563, 0x2564, 0x2566, 0x2567, 0x2569, 0x256A, 0x256C},
                {0x2551, 0x2559, 0x255A, 0x255C, 0x255D, 0x255F, 0x2560, 0x2562, 0x2563, 0x2568, 0x2569, 0x256B, 0x256C},
                {0x2551, 0x2553, 0x2554, 0x2556, 0x2557, 0x255F, 0x2560, 0x2562, 0x2563, 0x2565, 0x2566, 0x256B, 0x256C}};

// Every character with an arm of a weight on its right meets every
// character with an arm of that weight on its left pixel for pixel at the
// shared edge, and likewise up and down; a cell set beside or under it
// continues its lines. Each arm reaches its edge.
TEST(MkfontBoxDraw, ArmsOfTheSameWeightMeetAtTheCellEdges)
{
    for (const Shape& s : shapes)
        for (const Arms* arms : {&light, &heavy, &twin}) {
            SCOPED_TRACE(s.name);
            const Cell reference = drawn(arms->right[0], s);
            const std::string edge = column(reference, s.usable - 1);
            EXPECT_NE(edge.find('#'), std::string::npos) << std::hex << static_cast<unsigned>(arms->right[0]);
            for (char32_t c : arms->right)
                EXPECT_EQ(column(drawn(c, s), s.usable - 1), edge) << std::hex << static_cast<unsigned>(c);
            for (char32_t c : arms->left)
                EXPECT_EQ(column(drawn(c, s), 0), edge) << std::hex << static_cast<unsigned>(c);

            const std::string bottom = row(drawn(arms->down[0], s), s.height - 1, s.usable);
            EXPECT_NE(bottom.find('#'), std::string::npos);
            for (char32_t c : arms->down)
                EXPECT_EQ(row(drawn(c, s), s.height - 1, s.usable), bottom) << std::hex << static_cast<unsigned>(c);
            for (char32_t c : arms->up)
                EXPECT_EQ(row(drawn(c, s), 0, s.usable), bottom) << std::hex << static_cast<unsigned>(c);
        }
}

// Single-byte and double-byte text mix on one line: their horizontal lines
// sit on the same rows in both cells of a set.
TEST(MkfontBoxDraw, HorizontalLinesShareTheirRowsAcrossSingleAndDoubleByteCells)
{
    for (char32_t c : {char32_t{0x2500}, char32_t{0x2501}, char32_t{0x2550}}) {
        EXPECT_EQ(column(drawn(c, shapes[0]), 0), column(drawn(c, shapes[1]), 0)) << std::hex << static_cast<unsigned>(c);
        EXPECT_EQ(column(drawn(c, shapes[2]), 0), column(drawn(c, shapes[3]), 0)) << std::hex << static_cast<unsigned>(c);
    }
}

// A side without an arm stays clear, so a line does not leak into the cell
// beside it; nothing lands beyond the usable columns.
TEST(MkfontBoxDraw, SidesWithoutArmsAndColumnsBeyondTheAdvanceStayClear)
{
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        for (char32_t c = 0x2500; c <= 0x259F; ++c) {
            const Cell cell = drawn(c, s);
            for (int x = s.usable; x < s.width; ++x)
                EXPECT_EQ(column(cell, x).find('#'), std::string::npos) << std::hex << static_cast<unsigned>(c);
        }
        const std::string clear(static_cast<std::size_t>(s.height), '.');
        EXPECT_EQ(column(drawn(0x250C, s), 0), clear);          // ┌ has no arm on the left
        EXPECT_EQ(column(drawn(0x2510, s), s.usable - 1), clear); // ┐ none on the right
        EXPECT_EQ(row(drawn(0x2514, s), s.height - 1, s.usable), std::string(static_cast<std::size_t>(s.usable), '.'));
    }
}

// Where a single line leaves a double line that runs on, the double's gap
// stays open (╟ ╢ ╤ ╧); where a single line crosses it, the gap is shut
// there (╫ ╪).
TEST(MkfontBoxDraw, DoubleLinesKeepTheirGapUnlessCrossed)
{
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        const Cell vertical = drawn(0x2551, s); // ║
        const Cell horizontal = drawn(0x2550, s); // ═
        // The gap column of ║ and the gap row of ═: clear from edge to edge.
        int gapcol = -1, gaprow = -1;
        for (int x = 1; x + 1 < s.usable; ++x)
            if (!vertical.ink(x, 0) && vertical.ink(x - 1, 0) && gapcol < 0)
                gapcol = x;
        for (int y = 1; y + 1 < s.height; ++y)
            if (!horizontal.ink(0, y) && horizontal.ink(0, y - 1) && gaprow < 0)
                gaprow = y;
        ASSERT_GE(gapcol, 0);
        ASSERT_GE(gaprow, 0);
        for (char32_t c : {char32_t{0x255F}, char32_t{0x2562}})
            EXPECT_EQ(column(drawn(c, s), gapcol), column(vertical, gapcol)) << std::hex << static_cast<unsigned>(c);
        for (char32_t c : {char32_t{0x2564}, char32_t{0x2567}})
            EXPECT_EQ(row(drawn(c, s), gaprow, s.usable), row(horizontal, gaprow, s.usable))
                << std::hex << static_cast<unsigned>(c);
        EXPECT_NE(column(drawn(0x256B, s), gapcol).find('#'), std::string::npos);
        EXPECT_NE(row(drawn(0x256A, s), gaprow, s.usable).find('#'), std::string::npos);
    }
}

// Halves make the full block together, without overlap; shades have their
// share of ink.
TEST(MkfontBoxDraw, BlocksShareTheCellExactly)
{
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        const Cell full = drawn(0x2588, s);
        for (const auto& [a, b] : {std::pair{0x2580, 0x2584}, std::pair{0x258C, 0x2590}, std::pair{0x2598, 0x259F},
                                   std::pair{0x259A, 0x259E}, std::pair{0x2594, 0x2587}}) {
            const Cell first = drawn(static_cast<char32_t>(a), s);
            const Cell second = drawn(static_cast<char32_t>(b), s);
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.usable; ++x) {
                    EXPECT_NE(first.ink(x, y), second.ink(x, y)) << std::hex << a << "+" << b << " at " << x << "," << y;
                    EXPECT_TRUE(full.ink(x, y));
                }
        }
        const double area = s.usable * s.height;
        for (const auto& [c, share] : {std::pair{0x2591, 0.25}, std::pair{0x2592, 0.5}, std::pair{0x2593, 0.75}}) {
            const Cell shade = drawn(static_cast<char32_t>(c), s);
            int set = 0;
            for (std::uint8_t p : shade.pixels)
                set += p;
            EXPECT_NEAR(set / area, share, 0.05) << std::hex << c;
        }
    }
}

} // namespace
