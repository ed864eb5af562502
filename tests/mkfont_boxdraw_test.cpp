// Box drawing made by the font builder: lines must meet the lines of the
// neighbouring cells, in every cell shape of the two sets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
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
    mkfont::draw_box(c, s.usable, cell);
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
const Arms light{
    {0x2500, 0x250C, 0x2514, 0x251C, 0x252C, 0x2534, 0x253C, 0x2576, 0x2553, 0x2559, 0x255F, 0x2565, 0x2568, 0x256B},
    {0x2500, 0x2510, 0x2518, 0x2524, 0x252C, 0x2534, 0x253C, 0x2574, 0x2556, 0x255C, 0x2562, 0x2565, 0x2568, 0x256B},
    {0x2502, 0x2514, 0x2518, 0x251C, 0x2524, 0x2534, 0x253C, 0x2575, 0x2558, 0x255B, 0x255E, 0x2561, 0x2567, 0x256A},
    {0x2502, 0x250C, 0x2510, 0x251C, 0x2524, 0x252C, 0x253C, 0x2577, 0x2552, 0x2555, 0x255E, 0x2561, 0x2564, 0x256A}};
const Arms heavy{{0x2501, 0x250F, 0x2517, 0x2523, 0x2533, 0x253B, 0x254B, 0x257A},
                 {0x2501, 0x2513, 0x251B, 0x252B, 0x2533, 0x253B, 0x254B, 0x2578},
                 {0x2503, 0x2517, 0x251B, 0x2523, 0x252B, 0x253B, 0x254B, 0x2579},
                 {0x2503, 0x250F, 0x2513, 0x2523, 0x252B, 0x2533, 0x254B, 0x257B}};
const Arms twin{
    {0x2550, 0x2552, 0x2554, 0x2558, 0x255A, 0x255E, 0x2560, 0x2564, 0x2566, 0x2567, 0x2569, 0x256A, 0x256C},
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
        EXPECT_EQ(column(drawn(c, shapes[0]), 0), column(drawn(c, shapes[1]), 0))
            << std::hex << static_cast<unsigned>(c);
        EXPECT_EQ(column(drawn(c, shapes[2]), 0), column(drawn(c, shapes[3]), 0))
            << std::hex << static_cast<unsigned>(c);
    }
}

// A side without an arm stays clear, so a line does not leak into the cell
// beside it; nothing lands beyond the usable columns.
TEST(MkfontBoxDraw, SidesWithoutArmsAndColumnsBeyondTheAdvanceStayClear)
{
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        for (char32_t c = 0x2500; c <= 0x25E5; ++c) {
            if (!mkfont::is_box_char(c))
                continue;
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

// A cell as it stands in its line: a 15-row cell in a 16-row line whose
// last row repeats the cell's row `repeat` (its last for blocks, the one
// two above that for shades), as a painter that joins cells draws it.
std::vector<std::string> inline_rows(const Cell& cell, int usable, int repeat)
{
    std::vector<std::string> rows;
    for (int y = 0; y < cell.height; ++y)
        rows.push_back(row(cell, y, usable));
    if (cell.height == 15)
        rows.push_back(row(cell, repeat, usable));
    return rows;
}

// The boundary between pixels nearest to k eighths of size; halves go up.
int eighth(int k, int size) { return static_cast<int>(std::floor(k * size / 8.0 + 0.5)); }

// Every block element as the rectangles it fills, in eighths of the
// columns and of the line's rows: x0, x1, y0, y1, half-open.
struct Share {
    int x0, x1, y0, y1;
};
constexpr Share upperleft{0, 4, 0, 4}, upperright{4, 8, 0, 4}, lowerleft{0, 4, 4, 8}, lowerright{4, 8, 4, 8};
const std::vector<std::pair<char32_t, std::vector<Share>>> blocks{
    {0x2580, {{0, 8, 0, 4}}}, {0x2581, {{0, 8, 7, 8}}}, {0x2582, {{0, 8, 6, 8}}}, {0x2583, {{0, 8, 5, 8}}},
    {0x2584, {{0, 8, 4, 8}}}, {0x2585, {{0, 8, 3, 8}}}, {0x2586, {{0, 8, 2, 8}}}, {0x2587, {{0, 8, 1, 8}}},
    {0x2588, {{0, 8, 0, 8}}}, {0x2589, {{0, 7, 0, 8}}}, {0x258A, {{0, 6, 0, 8}}}, {0x258B, {{0, 5, 0, 8}}},
    {0x258C, {{0, 4, 0, 8}}}, {0x258D, {{0, 3, 0, 8}}}, {0x258E, {{0, 2, 0, 8}}}, {0x258F, {{0, 1, 0, 8}}},
    {0x2590, {{4, 8, 0, 8}}}, {0x2594, {{0, 8, 0, 1}}}, {0x2595, {{7, 8, 0, 8}}},
    {0x2596, {lowerleft}}, {0x2597, {lowerright}}, {0x2598, {upperleft}},
    {0x2599, {upperleft, lowerleft, lowerright}}, {0x259A, {upperleft, lowerright}},
    {0x259B, {upperleft, upperright, lowerleft}}, {0x259C, {upperleft, upperright, lowerright}},
    {0x259D, {upperright}}, {0x259E, {upperright, lowerleft}}, {0x259F, {upperright, lowerleft, lowerright}},
};

// Each block fills exactly its rectangles of the line its cell stands in:
// at 15 dots the 16-row line, its last row the cell's last repeated, so
// that ▀ and ▄ are 8 rows each there and blocks stacked in lines meet.
TEST(MkfontBoxDraw, BlocksFillTheirShareOfTheLineToTheEdges)
{
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        const int line = s.height == 15 ? 16 : s.height;
        for (const auto& [c, shares] : blocks) {
            std::vector<std::string> expected(static_cast<std::size_t>(line),
                                              std::string(static_cast<std::size_t>(s.usable), '.'));
            for (const Share& r : shares)
                for (int y = eighth(r.y0, line); y < eighth(r.y1, line); ++y)
                    for (int x = eighth(r.x0, s.usable); x < eighth(r.x1, s.usable); ++x)
                        expected[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '#';
            EXPECT_EQ(inline_rows(drawn(c, s), s.usable, s.height - 1), expected)
                << std::hex << static_cast<unsigned>(c);
        }
    }
}

// Halves make the full block together, without overlap, in the cell too.
TEST(MkfontBoxDraw, BlocksShareTheCellExactly)
{
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        const Cell full = drawn(0x2588, s);
        for (const auto& [a, b] : {std::pair{0x2580, 0x2584}, std::pair{0x258C, 0x2590}, std::pair{0x2598, 0x259F},
                                   std::pair{0x259A, 0x259E}, std::pair{0x2594, 0x2587}, std::pair{0x2589, 0x2595}}) {
            const Cell first = drawn(static_cast<char32_t>(a), s);
            const Cell second = drawn(static_cast<char32_t>(b), s);
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.usable; ++x) {
                    EXPECT_NE(first.ink(x, y), second.ink(x, y))
                        << std::hex << a << "+" << b << " at " << x << "," << y;
                    EXPECT_TRUE(full.ink(x, y));
                }
        }
    }
}

// The shades are dot patterns that repeat every two columns and rows:
// two cells side by side and two lines of them, each 15-row cell standing
// in its 16-row line with the cell's 14th row repeated, show one pattern
// throughout, each square of 2x2 pixels holding 1, 2 or 3 dots.
TEST(MkfontBoxDraw, ShadesAreDotPatternsThatGoOnAcrossAndDownTheLines)
{
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        for (const auto& [c, dots] : {std::pair{0x2591, 1}, std::pair{0x2592, 2}, std::pair{0x2593, 3}}) {
            const std::vector<std::string> one = inline_rows(drawn(static_cast<char32_t>(c), s), s.usable, 13);
            std::vector<std::string> area;
            for (int copy = 0; copy < 2; ++copy)
                for (const std::string& r : one)
                    area.push_back(r + r);
            for (std::size_t y = 0; y + 2 < area.size(); ++y)
                for (std::size_t x = 0; x + 2 < area[y].size(); ++x) {
                    ASSERT_EQ(area[y][x], area[y + 2][x]) << std::hex << c << std::dec << " at " << x << "," << y;
                    ASSERT_EQ(area[y][x], area[y][x + 2]) << std::hex << c << std::dec << " at " << x << "," << y;
                }
            const int square = (area[0][0] == '#') + (area[0][1] == '#') + (area[1][0] == '#') + (area[1][1] == '#');
            EXPECT_EQ(square, dots) << std::hex << c;
        }
    }
}

// The triangles: the right angle's two sides are a whole row and column,
// and each row is one run from the upright side, whose length follows the
// slope from one pixel at the tip to the whole width, to the nearest pixel.
TEST(MkfontBoxDraw, TrianglesFillTheirCellToBothSidesOfTheRightAngle)
{
    struct Triangle {
        char32_t c;
        bool right, lower; // where the upright and the level side are
    };
    const Triangle triangles[] = {
        {0x25E2, true, true}, {0x25E3, false, true}, {0x25E4, false, false}, {0x25E5, true, false}};
    // Runs from the tip row to the level side, by cell shape.
    const std::vector<int> square24{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                    13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    const std::vector<int> wide15{1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16};
    for (const Shape& s : {shapes[0], shapes[2]}) {
        SCOPED_TRACE(s.name);
        const std::vector<int>& runs = s.height == 24 ? square24 : wide15;
        for (const Triangle& t : triangles) {
            const Cell cell = drawn(t.c, s);
            for (int y = 0; y < s.height; ++y) {
                const int run = runs[static_cast<std::size_t>(t.lower ? y : s.height - 1 - y)];
                std::string expected(static_cast<std::size_t>(s.usable), '.');
                for (int i = 0; i < run; ++i)
                    expected[static_cast<std::size_t>(t.right ? s.usable - 1 - i : i)] = '#';
                EXPECT_EQ(row(cell, y, s.usable), expected)
                    << std::hex << static_cast<unsigned>(t.c) << std::dec << " row " << y;
            }
        }
        // ◢ and ◤, ◣ and ◥ leave no pixel of the cell uncovered.
        for (const auto& [a, b] : {std::pair{0x25E2, 0x25E4}, std::pair{0x25E3, 0x25E5}}) {
            const Cell first = drawn(static_cast<char32_t>(a), s);
            const Cell second = drawn(static_cast<char32_t>(b), s);
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.usable; ++x)
                    EXPECT_TRUE(first.ink(x, y) || second.ink(x, y))
                        << std::hex << a << "+" << b << " at " << x << "," << y;
        }
    }
}

} // namespace
