#pragma once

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
int drawn_rows(int left, int top, int width, int height);

// The block's own columns (or rows) begin to end - 1, counted from 0 at its
// left (or top) edge, that lie on the screen; empty when begin >= end.
// getimage reads these from the screen and colour 0 for the rest.
struct Span {
    int begin;
    int end;
};
Span onscreen_columns(int left, int width);
Span onscreen_rows(int top, int height);

} // namespace platform
