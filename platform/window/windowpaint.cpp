/*
 * Paints a band of a 32-bit picture from the screen's colour numbers: it clips the band to the
 * picture, then makes each row by a black fill, a copy of the row above or a lookup of its pixels
 * in colours.
 */
#include "platform/window/windowpaint.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace platform {

void paint_fitted(const Framebuffer& screen, const WindowFit& fit, std::uint8_t* pixels, int pitch, int width,
                  int height, int y_from, int y_to, const std::uint32_t (&colours)[colour_count], std::uint32_t black,
                  bool margins)
{
    const int scale = fit.scale;
    const int shown_width = screen_width * scale;
    const int shown_height = screen_height * scale;
    const int x_from = margins ? 0 : std::max(fit.left, 0);
    const int x_to = margins ? width : std::min(fit.left + shown_width, width);
    if (x_from >= x_to)
        return;
    // The columns of the row that the screen covers, and whether they are
    // the whole of it: a picture smaller than the screen cuts pixels.
    const int screen_from = std::clamp(fit.left, x_from, x_to);
    // std::clamp needs a low bound no higher than its high one, which the return above ensures.
    const int screen_to = std::clamp(fit.left + shown_width, x_from, x_to);
    // At scale 1 with left -20 and width 600, columns 0 to 599 show screen columns 20 to 619, so
    // whole is false.
    const bool whole = screen_from == fit.left && screen_to == fit.left + shown_width;
    const auto row_at = [pixels, pitch](int y) {
        return reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * pitch);
    };
    const int first = std::max(y_from, 0);
    const int last = std::min(y_to, height);
    for (int y = first; y < last; ++y) {
        std::uint32_t* row = row_at(y);
        const int sy = y - fit.top;
        if (sy < 0 || sy >= shown_height) {
            std::fill(row + x_from, row + x_to, black);
            continue;
        }
        // The band may begin inside a line, below a row this call did not paint: with top 0, scale
        // 3 and y_from 2, row 2 is looked up afresh.
        if (sy % scale != 0 && y > first) {
            // A screen line's rows are alike: the one above was painted here.
            std::memcpy(row + x_from, row_at(y - 1) + x_from, static_cast<std::size_t>(x_to - x_from) * sizeof *row);
            continue;
        }
        const std::uint8_t* line = &screen.pixels[static_cast<std::size_t>(sy / scale) * screen_width];
        std::fill(row + x_from, row + screen_from, black);
        std::uint32_t* out = row + screen_from;
        if (!whole) {
            for (int x = screen_from; x < screen_to; ++x)
                *out++ = colours[line[(x - fit.left) / scale] & 15];
        } else if (scale == 2) {
            // The usual scale: each pixel one store of two.
            for (int x = 0; x < screen_width; ++x, out += 2) {
                const std::uint64_t c = colours[line[x] & 15];
                // Equal halves make byte order irrelevant, and memcpy allows for out being aligned
                // to 4 bytes only.
                const std::uint64_t two = c | c << 32;
                std::memcpy(out, &two, sizeof two);
            }
        } else {
            for (int x = 0; x < screen_width; ++x)
                out = std::fill_n(out, scale, colours[line[x] & 15]);
        }
        // Without margins, screen_from equals x_from and screen_to equals x_to, so both side fills
        // are empty.
        std::fill(row + screen_to, row + x_to, black);
    }
}

} // namespace platform
