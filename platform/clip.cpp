#include "clip.hpp"

#include <algorithm>

#include "framebuffer.hpp"

namespace platform {

int drawn_rows(int left, int top, int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    if (left < 0 || top < 0 || top >= screen_height)
        return 0;
    if (left + width - 1 >= screen_width)
        return 0;
    return std::min(height, screen_height - top);
}

namespace {

// The block's positions start + i for 0 <= i < length that fall in
// [0, limit), as offsets i. Worked in long: start + length may pass int.
Span inside(int start, int length, int limit)
{
    const long begin = std::max(0L, -static_cast<long>(start));
    const long end = std::min(static_cast<long>(length), static_cast<long>(limit) - start);
    if (end <= begin)
        return {0, 0};
    return {static_cast<int>(begin), static_cast<int>(end)};
}

} // namespace

Span onscreen_columns(int left, int width) { return inside(left, width, screen_width); }

Span onscreen_rows(int top, int height) { return inside(top, height, screen_height); }

} // namespace platform
