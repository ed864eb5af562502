#include "tools/mkfont/boxdraw.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace mkfont {
namespace {

// The arms of U+2500-U+257F, as they go out from the middle of the cell:
// one digit each for up, right, down and left, 0 none, 1 light, 2 heavy,
// 3 double. Dashed lines, arcs and diagonals ("-") are drawn apart.
constexpr std::array<const char*, 128> arms{
    "0101", "0202", "1010", "2020", "-",    "-",    "-",    "-",    "-",    "-",    "-",    "-",    // 2500
    "0110", "0210", "0120", "0220", "0011", "0012", "0021", "0022", "1100", "1200", "2100", "2200", // 250C
    "1001", "1002", "2001", "2002", "1110", "1210", "2110", "1120", "2120", "2210", "1220", "2220", // 2518
    "1011", "1012", "2011", "1021", "2021", "2012", "1022", "2022", "0111", "0112", "0211", "0212", // 2524
    "0121", "0122", "0221", "0222", "1101", "1102", "1201", "1202", "2101", "2102", "2201", "2202", // 2530
    "1111", "1112", "1211", "1212", "2111", "1121", "2121", "2112", "2211", "1122", "1221", "2212", // 253C
    "1222", "2122", "2221", "2222", "-",    "-",    "-",    "-",    "0303", "3030", "0310", "0130", // 2548
    "0330", "0013", "0031", "0033", "1300", "3100", "3300", "1003", "3001", "3003", "1310", "3130", // 2554
    "3330", "1013", "3031", "3033", "0313", "0131", "0333", "1303", "3101", "3303", "1313", "3131", // 2560
    "3333", "-",    "-",    "-",    "-",    "-",    "-",    "-",    "0001", "1000", "0100", "0010", // 256C
    "0002", "2000", "0200", "0020", "0201", "1020", "0102", "2010",                                 // 2578
};

enum Arm { up, right, down, left };
enum Weight { none, light, heavy, twin };

struct Pens {
    int light; // thickness of a light line, and of each line and the gap of a double one
    int heavy;
    int thickness(int weight) const { return weight == heavy ? this->heavy : weight == twin ? 3 * light : light; }
    // A band of thickness t about the middle pixel c covers c - neg .. c + pos.
    int neg(int weight) const { return weight == none ? 0 : (thickness(weight) - 1) / 2; }
    int pos(int weight) const { return weight == none ? 0 : thickness(weight) / 2; }
};

Pens pens_for(const Cell& cell) { return cell.height >= 20 ? Pens{2, 4} : Pens{1, 3}; }

// Draws the arms of a box-drawing character. Each arm is a band from the
// edge to the middle, long enough to meet the lines across it; a double
// arm is a band of three light widths whose middle (the gap) is cleared
// once all bands are drawn, so double lines turn corners and meet at
// T-junctions the way the character shows.
void draw_arms(const std::array<int, 4>& a, int width, Cell& cell)
{
    const Pens p = pens_for(cell);
    const int l = p.light;
    const int mids[2] = {(width - 1) / 2, (cell.height - 1) / 2}; // the middle column, the middle row
    auto is_vertical = [](int arm) { return arm == up || arm == down; };
    auto opposite = [](int arm) { return (arm + 2) % 4; };
    // The reach of the lines across an arm: neg and pos of the widest.
    auto across_neg = [&](int arm) { return std::max(p.neg(a[(arm + 1) % 4]), p.neg(a[(arm + 3) % 4])); };
    auto across_pos = [&](int arm) { return std::max(p.pos(a[(arm + 1) % 4]), p.pos(a[(arm + 3) % 4])); };
    // A single or heavy arm against a double line that runs on through the
    // cell stops at the near line, leaving the gap open (╟ ╤); against a
    // double line that turns or ends here it reaches the far line and
    // closes it (╓ ╒).
    auto stops_near = [&](int arm) {
        return a[arm] != none && a[arm] != twin && a[(arm + 1) % 4] == twin && a[(arm + 3) % 4] == twin &&
               a[opposite(arm)] == none;
    };
    // Whether a line across the arm enters the arm's gap.
    auto crossed = [&](int arm) {
        for (int across : {(arm + 1) % 4, (arm + 3) % 4})
            if (a[across] != none && !stops_near(across))
                return true;
        return false;
    };

    struct Box {
        int x0, y0, x1, y1;
    };
    Box gaps[4]{};
    for (int arm = 0; arm < 4; ++arm) {
        const int w = a[arm];
        if (w == none)
            continue;
        const bool v = is_vertical(arm);
        const int across = v ? mids[0] : mids[1]; // the band's middle, across the arm
        const int mid = v ? mids[1] : mids[0];    // the cell's middle, along the arm
        const int limit = (v ? cell.height : width) - 1;
        const int n = across_neg(arm);
        const int q = across_pos(arm);
        const int offset = crossed(arm) ? l : 0;
        int from, to, gap_from, gap_to;
        if (arm == up || arm == left) {
            from = 0;
            to = stops_near(arm) ? mid - n + l - 1 : mid + q;
            gap_from = 0;
            gap_to = to - offset;
        } else {
            from = stops_near(arm) ? mid + q - l + 1 : mid - n;
            to = limit;
            gap_from = from + offset;
            gap_to = limit;
        }
        const int b0 = across - p.neg(w);
        const int b1 = across + p.pos(w);
        if (v) {
            cell.fill(b0, from, b1, to);
            gaps[arm] = {b0 + l, gap_from, b1 - l, gap_to};
        } else {
            cell.fill(from, b0, to, b1);
            gaps[arm] = {gap_from, b0 + l, gap_to, b1 - l};
        }
    }
    for (int arm = 0; arm < 4; ++arm)
        if (a[arm] == twin)
            cell.fill(gaps[arm].x0, gaps[arm].y0, gaps[arm].x1, gaps[arm].y1, false);
}

// Breaks the line drawn along one axis into count dashes; the gaps sit at
// the end of each of count equal parts, so dashes keep their rhythm from
// cell to cell.
void dash(int count, bool vertical, int width, Cell& cell)
{
    const int length = vertical ? cell.height : width;
    for (int i = 0; i < count; ++i) {
        const int end = (i + 1) * length / count;
        const int gap = std::max(1, (end - i * length / count) / 3);
        if (vertical)
            cell.fill(0, end - gap, width - 1, end - 1, false);
        else
            cell.fill(end - gap, 0, end - 1, cell.height - 1, false);
    }
}

// A light line from corner to corner: rising (╱) or falling (╲).
void diagonal(bool rising, int width, Cell& cell)
{
    const int l = pens_for(cell).light;
    const int steps = std::max(width, cell.height);
    for (int t = 0; t < steps; ++t) {
        const int x = (t * (width - 1) * 2 + steps - 1) / (2 * (steps - 1));
        const int y = (t * (cell.height - 1) * 2 + steps - 1) / (2 * (steps - 1));
        const int row = rising ? cell.height - 1 - y : y;
        cell.fill(std::max(0, x - (l - 1) / 2), row, std::min(width - 1, x + l / 2), row);
    }
}

// The rounded corners ╭ ╮ ╯ ╰: a light corner with its outer pixel taken
// off and, for lines thicker than one pixel, the inner one filled.
void arc(char32_t c, int width, Cell& cell)
{
    const bool goes_right = c == 0x256D || c == 0x2570;
    const bool goes_down = c == 0x256D || c == 0x256E;
    std::array<int, 4> a{};
    a[goes_down ? down : up] = light;
    a[goes_right ? right : left] = light;
    draw_arms(a, width, cell);
    const int l = pens_for(cell).light;
    const int x0 = (width - 1) / 2 - (l - 1) / 2;
    const int y0 = (cell.height - 1) / 2 - (l - 1) / 2;
    const int outer_x = goes_right ? x0 : x0 + l - 1;
    const int outer_y = goes_down ? y0 : y0 + l - 1;
    cell.set(outer_x, outer_y, false);
    if (l > 1)
        cell.set(goes_right ? x0 + l : x0 - 1, goes_down ? y0 + l : y0 - 1);
}

void draw_line(char32_t c, int width, Cell& cell)
{
    const char* arm_set = arms[c - 0x2500];
    if (arm_set[0] != '-') {
        draw_arms({arm_set[0] - '0', arm_set[1] - '0', arm_set[2] - '0', arm_set[3] - '0'}, width, cell);
        return;
    }
    // Dashed lines: 2504-250B triple and quadruple, 254C-254F double dash;
    // light and heavy, horizontal and vertical, in turn.
    if ((c >= 0x2504 && c <= 0x250B) || (c >= 0x254C && c <= 0x254F)) {
        const unsigned k = c >= 0x254C ? c - 0x254C : (c - 0x2504) % 4;
        const int count = c >= 0x254C ? 2 : c <= 0x2507 ? 3 : 4;
        const int w = k % 2 ? heavy : light;
        const bool vertical = k >= 2;
        draw_arms(vertical ? std::array<int, 4>{w, none, w, none} : std::array<int, 4>{none, w, none, w}, width, cell);
        dash(count, vertical, width, cell);
        return;
    }
    if (c >= 0x256D && c <= 0x2570) {
        arc(c, width, cell);
        return;
    }
    if (c == 0x2571 || c == 0x2573)
        diagonal(true, width, cell);
    if (c == 0x2572 || c == 0x2573)
        diagonal(false, width, cell);
}

// The rows of the line a cell stands in, the height that vertical shares
// of a block are taken of: a 15-row cell stands in a 16-row line whose last
// row repeats the cell's last (as a painter that joins blocks draws it), so
// that the halves and eighths of a block are even in the line: ▀ and ▄ are
// 8 rows each there, 8 and 7 of the cell.
int line_height(const Cell& cell) { return cell.height == 15 ? 16 : cell.height; }

// Block elements U+2580-U+259F: shares of the cell, shades and quadrants.
// A share reaches the edges it touches, so blocks side by side or one
// above another join.
void draw_block(char32_t c, int width, Cell& cell)
{
    const int h = cell.height;
    const int line = line_height(cell);
    // Columns [x0, x1) and rows [y0, y1) of the line, as far as the cell has them.
    auto share = [&](int x0, int x1, int y0, int y1) { cell.fill(x0, y0, x1 - 1, std::min(y1, h) - 1); };
    auto eighths = [](int n, int size) { return (n * size + 4) / 8; };
    const int half_w = width / 2;
    const int half_h = line / 2;
    if (c == 0x2580) {
        share(0, width, 0, half_h);
    } else if (c >= 0x2581 && c <= 0x2588) {
        share(0, width, line - eighths(static_cast<int>(c - 0x2580), line), line);
    } else if (c >= 0x2589 && c <= 0x258F) {
        share(0, eighths(static_cast<int>(0x2590 - c), width), 0, line);
    } else if (c == 0x2590) {
        share(half_w, width, 0, line);
    } else if (c >= 0x2591 && c <= 0x2593) {
        // 25, 50 and 75 per cent: dot patterns of two columns and two rows,
        // which tile across cells of even width and go on down the line
        // when a row two above the last is repeated below it.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < width; ++x) {
                const bool odd_column = (x % 2) != 0;
                const bool odd_row = (y % 2) != 0;
                const bool on = c == 0x2591   ? !odd_column && !odd_row
                                : c == 0x2592 ? odd_column == odd_row
                                              : odd_column || odd_row;
                cell.set(x, y, on);
            }
    } else if (c == 0x2594) {
        share(0, width, 0, eighths(1, line));
    } else if (c == 0x2595) {
        share(eighths(7, width), width, 0, line); // beside ▉ without a gap or overlap
    } else {
        // Quadrants 2596-259F, as upper left, upper right, lower left, lower right.
        constexpr std::array<const char*, 10> quadrants{"0010", "0001", "1000", "1011", "1001",
                                                        "1110", "1101", "0100", "0110", "0111"};
        const char* q = quadrants[c - 0x2596];
        if (q[0] == '1')
            share(0, half_w, 0, half_h);
        if (q[1] == '1')
            share(half_w, width, 0, half_h);
        if (q[2] == '1')
            share(0, half_w, half_h, line);
        if (q[3] == '1')
            share(half_w, width, half_h, line);
    }
}

// The triangles ◢ ◣ ◤ ◥ (U+25E2-U+25E5): a right angle in one corner, its
// two sides a whole row and a whole column of the cell, so that it joins
// the blocks beside it, and a slope from one pixel at the far end of each.
// Each row's run is the nearest whole number of pixels to the slope's.
void draw_triangle(char32_t c, int width, Cell& cell)
{
    const int w = width - 1;
    const int h = cell.height - 1;
    const bool right = c == 0x25E2 || c == 0x25E5; // its upright side
    const bool lower = c == 0x25E2 || c == 0x25E3; // its level side
    for (int y = 0; y <= h; ++y) {
        const int from_tip = lower ? y : h - y;
        const int run = (3 * h + 2 * w * from_tip) / (2 * h); // 1 + w * from_tip / h, rounded
        if (right)
            cell.fill(width - run, y, width - 1, y);
        else
            cell.fill(0, y, run - 1, y);
    }
}

} // namespace

bool is_box_char(char32_t c) { return (c >= 0x2500 && c <= 0x259F) || (c >= 0x25E2 && c <= 0x25E5); }

void draw_box(char32_t c, int width, Cell& cell)
{
    if (c < 0x2580)
        draw_line(c, width, cell);
    else if (c <= 0x259F)
        draw_block(c, width, cell);
    else if (c >= 0x25E2 && c <= 0x25E5)
        draw_triangle(c, width, cell);
}

} // namespace mkfont
