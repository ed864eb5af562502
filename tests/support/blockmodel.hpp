#pragma once

#include <cstdint>

#include "platform/screen/framebuffer.hpp"

namespace testsupport {

// The block image and the block transfers as a test expects them, pixel by
// pixel from the layout, without the library's eight-pixel conversion:
//   0  2 bytes  width - 1, low byte first
//   2  2 bytes  height - 1
//   4  rows, top first, each 4 planes (colour bit 3 first) of ceil(width / 8)
//      bytes, bit 7 the leftmost pixel of its 8; then 2 bytes never written

// imagesize's answer for any block: 0 when it is empty, 0xFFFF when it is
// wider or taller than a 16-bit word can say or its size passes 0xFFFF.
long model_imagesize(long left, long top, long right, long bottom);

// The colour of pixel (column, row) of an image, its width from its header.
unsigned model_image_pixel(const std::uint8_t* image, int column, int row);

// Writes the image of a width x height block of screen at (left, top),
// pixels off the screen colour 0, padding bits 0, the last two bytes left
// as they were.
void model_getimage(const platform::Framebuffer& screen, int left, int top, int width, int height,
                    std::uint8_t* image);

// Draws an image with COPY_PUT: only when its left and top lie on the
// screen and its right column fits; rows below the screen are dropped.
void model_putimage(platform::Framebuffer& screen, int left, int top, const std::uint8_t* image);

} // namespace testsupport
