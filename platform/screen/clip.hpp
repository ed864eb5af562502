#pragma once

#include <algorithm>

#include "platform/screen/framebuffer.hpp"

namespace platform {

// The screen-edge rules of every block transfer, in one place.
//
// putimage draws a block of width x height pixels at (left, top) only when
// the block starts on the screen and its right column fits:
//   - right column left + width - 1 beyond column 639: nothing is drawn, not
//     even the part that would lie on the screen (a block at x = 632 of width
//     8 is drawn, one at x = 633 is not);
//   - left or top outside the screen (negative, or top below row 479):
//     nothing is drawn;
//   - bottom row below row 479: the rows from top to row 479 are drawn and
//     the rest are dropped.
// getimage does not clip: a pixel outside the screen reads as colour 0.
// Neither call ever touches memory outside the framebuffer.

// The number of rows of the block that putimage draws: 0 for none.
// Inline, as every putimage asks.
inline int drawn_rows(int left, int top, int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    if (left < 0 || top < 0 || top >= screen_height)
        return 0;
    // Asked as width against the room left of the edge: left + width - 1
    // would wrap for a left near INT_MAX, onto the screen.
    if (width > screen_width - left)
        return 0;
    return std::min(height, screen_height - top);
}

// The block's own columns (or rows) begin to end - 1, counted from 0 at its
// left (or top) edge, that lie on the screen; empty when begin >= end.
// getimage reads these from the screen and colour 0 for the rest. Inline,
// as every getimage asks.
struct Span {
    int begin;
    int end;
};

// The offsets i, 0 <= i < length, with start + i in [0, limit). Worked in
// long: start + length may pass int.
inline Span inside(int start, int length, int limit)
{
    const long begin = std::max(0L, -static_cast<long>(start));
    const long end = std::min(static_cast<long>(length), static_cast<long>(limit) - start);
    if (end <= begin)
        return {0, 0};
    return {static_cast<int>(begin), static_cast<int>(end)};
}

inline Span onscreen_columns(int left, int width) { return inside(left, width, screen_width); }

inline Span onscreen_rows(int top, int height) { return inside(top, height, screen_height); }

} // namespace platform
