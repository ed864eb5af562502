#include "tools/mkfont/placement.hpp"

#include <algorithm>

namespace mkfont {

int choose_baseline(const std::vector<const Ink*>& glyphs, int height)
{
    // fits[b]: how many glyphs lie within rows 0..height-1 with baseline b.
    std::vector<long> fits(static_cast<std::size_t>(height + 1), 0);
    for (const Ink* ink : glyphs) {
        if (ink->bits.height == 0)
            continue;
        // Row baseline - top must be >= 0; row baseline - top + h - 1 < height.
        const int low = std::max(0, ink->top);
        const int high = std::min(height, height + ink->top - ink->bits.height);
        for (int b = low; b <= high; ++b)
            ++fits[static_cast<std::size_t>(b)];
    }
    const long best = *std::max_element(fits.begin(), fits.end());
    int first = -1, last = -1;
    for (int b = 0; b <= height; ++b)
        if (fits[static_cast<std::size_t>(b)] == best) {
            if (first < 0)
                first = b;
            last = b;
        }
    return (first + last + 1) / 2;
}

namespace {

// The start of a run of size pixels wanted at start, moved back into
// 0..limit-1; a run longer than limit is centred, so both of its ends go.
int inside(int start, int size, int limit)
{
    if (size > limit)
        return (limit - size) / 2;
    return std::clamp(start, 0, limit - size);
}

} // namespace

bool place(const Ink& ink, Pen pen, int width, Cell& cell)
{
    const int w = ink.bits.width;
    const int h = ink.bits.height;
    if (w == 0 || h == 0)
        return false;
    const int x0 = inside(pen.x + ink.left, w, width);
    const int y0 = inside(pen.baseline - ink.top, h, cell.height);
    bool cut = false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!ink.bits.ink(x, y))
                continue;
            const int cx = x0 + x;
            const int cy = y0 + y;
            if (cx < 0 || cx >= width || cy < 0 || cy >= cell.height)
                cut = true;
            else
                cell.set(cx, cy);
        }
    return cut;
}

} // namespace mkfont
