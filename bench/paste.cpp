/*
 * Draws 1-bit bitmaps onto one shared screen of byte-sized pixels by turning each bitmap byte into
 * a 64-bit mask and blending eight pixels in one step. Both paste functions use the same table and
 * screen; the second tests the whole rectangle up front and falls back to the first when it
 * crosses an edge.
 */
#include "bench/paste.hpp"

#include <cstring>

namespace bench {

namespace {

constexpr int width = 640;
constexpr int height = 480;

// Byte i of spread[v] is 0xFF when bit 7 - i of v is set, else 0.
constexpr std::array<std::uint64_t, 256> masktable()
{
    std::array<std::uint64_t, 256> table{};
    // 0xA0 has bits 7 and 5 set, so i = 0 and i = 2 give 0x0000000000FF00FF. The leftmost pixel is
    // the lowest byte, which a little-endian machine stores first.
    for (unsigned v = 0; v < 256; ++v)
        for (unsigned i = 0; i < 8; ++i)
            if (v & (0x80u >> i))
                table[v] |= std::uint64_t{0xFF} << (8 * i);
    return table;
}
constexpr std::array<std::uint64_t, 256> masks = masktable();

} // namespace

Screen& pastescreen()
{
    static Screen screen{};
    return screen;
}

void paste(const std::uint8_t* bits, int rows, int pitch, int x, int y, std::uint8_t colour)
{
    Screen& screen = pastescreen();
    // The product repeats the low four bits in all eight bytes: colour 0x17 gives
    // 0x0707070707070707.
    const std::uint64_t colours = 0x0101010101010101u * (colour & 0x0Fu);
    for (int r = 0; r < rows; ++r) {
        if (y + r < 0 || y + r >= height)
            continue;
        std::uint8_t* line = screen.data() + (y + r) * width;
        for (int k = 0; k < pitch; ++k) {
            const int left = x + 8 * k;
            // With x = -3 the first byte is dropped and the second lands at pixel 5.
            if (left < 0 || left + 8 > width)
                continue;
            const std::uint64_t mask = masks[bits[r * pitch + k]];
            std::uint64_t eight;
            // left need not be a multiple of 8, and memcpy may read from any alignment.
            std::memcpy(&eight, line + left, sizeof eight);
            eight = (eight & ~mask) | (colours & mask);
            std::memcpy(line + left, &eight, sizeof eight);
        }
    }
}

void pasteonscreen(const std::uint8_t* bits, int rows, int pitch, int x, int y, std::uint8_t colour)
{
    // Ending exactly on an edge still fits: x = 632 with pitch 1 reaches 640.
    if (x < 0 || y < 0 || x + 8 * pitch > width || y + rows > height) {
        paste(bits, rows, pitch, x, y, colour);
        return;
    }
    const std::uint64_t colours = 0x0101010101010101u * (colour & 0x0Fu);
    std::uint8_t* line = pastescreen().data() + y * width + x;
    for (int r = 0; r < rows; ++r, line += width, bits += pitch)
        for (int k = 0; k < pitch; ++k) {
            const std::uint64_t mask = masks[bits[k]];
            std::uint64_t eight;
            std::memcpy(&eight, line + 8 * k, sizeof eight);
            eight = (eight & ~mask) | (colours & mask);
            std::memcpy(line + 8 * k, &eight, sizeof eight);
        }
}

} // namespace bench
