#pragma once

#include <cstdint>

#include "platform/screen/framebuffer.hpp"

namespace platform {

// The screen at a whole scale in a window's picture, and where its top-left
// pixel falls (negative when the picture is smaller than the screen).
struct WindowFit {
    int scale;
    int left;
    int top;
};

// Paints rows y_from to y_to - 1 of a 32-bit picture of width x height
// pixels (pitch bytes a row) with screen as fit places it, each colour
// number through colours; pixels outside the screen black. Only the
// screen's own columns are touched unless margins is true. The window's
// repaint, every pixel of it: it walks the screen's lines, each line's
// pixels once, and copies the rest of a line's rows from its first.
void paint_fitted(const Framebuffer& screen, const WindowFit& fit, std::uint8_t* pixels, int pitch, int width,
                  int height, int y_from, int y_to, const std::uint32_t (&colours)[colour_count], std::uint32_t black,
                  bool margins);

} // namespace platform
