/*
 * Enlarges a framebuffer of colour numbers into a 32-bit picture, centred on black. paint_scaled
 * is the way in and hands over to paint_cropped when the scaled screen is wider or taller than the
 * picture. Otherwise it builds one output row for each screen line and copies it downwards, so
 * rows must be done from top to bottom.
 */
#include "platform/windowpaint.hpp"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// A picture smaller than the screen at its scale: pixel by pixel, each
// asked whether the screen covers it.
void paint_cropped(const Framebuffer& screen, const std::uint32_t (&colours)[colour_count], std::uint32_t black,
                   int scale, std::uint8_t* base, std::ptrdiff_t pitch, int width, int height)
{
    const int shown_w = screen_width * scale;
    const int shown_h = screen_height * scale;
    // Negative when the screen is the wider: at scale 1 and width 600, (600 - 640) / 2 is -20, so
    // x = 0 shows screen column 20.
    const int left = (width - shown_w) / 2;
    const int top = (height - shown_h) / 2;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(base + y * pitch);
        const int sy = y - top;
        if (sy < 0 || sy >= shown_h) {
            std::fill(row, row + width, black);
            continue;
        }
        const std::uint8_t* line = &screen.pixels[static_cast<std::size_t>(sy / scale) * screen_width];
        for (int x = 0; x < width; ++x) {
            const int sx = x - left;
            row[x] = sx < 0 || sx >= shown_w ? black : colours[line[sx / scale] & 15];
        }
    }
}

} // namespace

void paint_scaled(const Framebuffer& screen, const std::uint32_t (&colours)[colour_count], std::uint32_t black,
                  int scale, void* pixels, std::ptrdiff_t pitch, int width, int height)
{
    auto* base = static_cast<std::uint8_t*>(pixels);
    const int shown_w = screen_width * scale;
    const int shown_h = screen_height * scale;
    if (shown_w > width || shown_h > height) {
        paint_cropped(screen, colours, black, scale, base, pitch, width, height);
        return;
    }
    // Neither margin can be negative here, which the fill of left pixels below relies on.
    const int left = (width - shown_w) / 2;
    const int top = (height - shown_h) / 2;
    const auto row_at = [base, pitch](int y) { return reinterpret_cast<std::uint32_t*>(base + y * pitch); };
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = row_at(y);
        const int sy = y - top;
        if (sy < 0 || sy >= shown_h) {
            std::fill(row, row + width, black);
            continue;
        }
        // A remainder means sy is at least 1, so row y - 1 exists and shows the same screen line.
        // At scale 3, sy 3 is painted and 4 and 5 are copies, margins included.
        if (sy % scale != 0) {
            // Every row of one screen line is the same as the one above.
            std::memcpy(row, row_at(y - 1), static_cast<std::size_t>(width) * sizeof *row);
            continue;
        }
        const std::uint8_t* line = &screen.pixels[static_cast<std::size_t>(sy / scale) * screen_width];
        std::uint32_t* out = std::fill_n(row, left, black);
        if (scale == 2) {
            // The usual scale: each pixel one store of two.
            for (int x = 0; x < screen_width; ++x, out += 2) {
                const std::uint64_t c = colours[line[x] & 15];
                // Both halves are equal, so byte order does not matter; memcpy because an odd left
                // can put out off an 8-byte boundary.
                const std::uint64_t two = c | c << 32;
                std::memcpy(out, &two, sizeof two);
            }
        } else {
            for (int x = 0; x < screen_width; ++x)
                out = std::fill_n(out, scale, colours[line[x] & 15]);
        }
        // An odd spare pixel falls here: width 1283 at scale 2 leaves 1 on the left and 2 on the
        // right.
        std::fill(out, row + width, black);
    }
}

} // namespace platform
