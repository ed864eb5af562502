/*
 * Sets clipped rectangles of pixels in a cell and packs a cell into one bit a pixel.
 */
#include "tools/mkfont/cell.hpp"

#include <algorithm>

namespace mkfont {

void Cell::fill(int x0, int y0, int x1, int y1, bool value)
{
    // A rectangle wholly outside ends up with x0 > x1 or y0 > y1, so the loops do nothing.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width - 1);
    y1 = std::min(y1, height - 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            pixels[static_cast<std::size_t>(y * width + x)] = value ? 1 : 0;
}

std::vector<std::uint8_t> pack_record(const Cell& cell)
{
    const int bytes_per_row = cell.width / 8;
    std::vector<std::uint8_t> record(static_cast<std::size_t>(bytes_per_row * cell.height), 0);
    // Column 10 goes to byte 1 of its row, mask 0x80 >> 2 = 0x20.
    for (int y = 0; y < cell.height; ++y)
        for (int x = 0; x < cell.width; ++x)
            if (cell.ink(x, y))
                record[static_cast<std::size_t>(y * bytes_per_row + x / 8)] |=
                    static_cast<std::uint8_t>(0x80u >> (x % 8));
    return record;
}

} // namespace mkfont
