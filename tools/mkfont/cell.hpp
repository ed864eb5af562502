#pragma once

#include <cstdint>
#include <vector>

namespace mkfont {

// A one-bit picture of a glyph cell: one byte a pixel, 0 or 1, row-major.
struct Cell {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    Cell() = default;
    Cell(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w * h), 0) {}

    // Whether (x, y) is set; false outside the cell.
    bool ink(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < width && y < height && pixels[static_cast<std::size_t>(y * width + x)] != 0;
    }
    // Sets (x, y) to value; outside the cell nothing happens.
    void set(int x, int y, bool value = true)
    {
        if (x >= 0 && y >= 0 && x < width && y < height)
            pixels[static_cast<std::size_t>(y * width + x)] = value ? 1 : 0;
    }
    // Sets the pixels of columns x0..x1 and rows y0..y1 (inclusive, clipped).
    void fill(int x0, int y0, int x1, int y1, bool value = true);
};

// A font record of the cell, as the system reads it:
//
//   offset        content
//   r * B + k     row r (top first), byte k (left first) of B = width / 8
//   bit 7 of a byte is the leftmost of its 8 pixels
//
// width must be a multiple of 8.
std::vector<std::uint8_t> pack_record(const Cell& cell);

} // namespace mkfont
