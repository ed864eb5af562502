#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/framebuffer.hpp"

namespace platform {

// Paints screen into a width x height picture of 32-bit pixels, rows pitch
// bytes apart, at scale (each pixel a scale x scale square), centred, the
// rest black. colours holds the picture's value of each colour number;
// black its value of black. A picture too small for the scale shows the
// part that fits, still centred. The window's repaint: it alone walks every
// pixel of the window.
void paint_scaled(const Framebuffer& screen, const std::uint32_t (&colours)[colour_count], std::uint32_t black,
                  int scale, void* pixels, std::ptrdiff_t pitch, int width, int height);

} // namespace platform
