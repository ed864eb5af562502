/*
 * Computes block image sizes and moves pixels between a framebuffer and a planar image, one bit at
 * a time. Capture and pixel lookup both go through offset(), so they agree on where a plane byte
 * sits, and drawing reads its colours through the lookup. Reading back takes the width from the
 * image header, so a header must be in place first. No state is kept between calls.
 */
#include "tests/support/blockmodel.hpp"

#include <cstddef>

namespace testsupport {

namespace {

constexpr int width_px = 640;
constexpr int height_px = 480;

// Bytes of one plane of a row, and the offset of a plane byte in the image.
std::size_t planebytes(int width) { return static_cast<std::size_t>((width + 7) / 8); }

std::size_t offset(int width, int row, int plane, int column)
{
    // For width 10, b is 2 and a row takes 8 bytes, so row 1, plane 2, column 9 lies at 4 + 8 + 4
    // + 1 = 17.
    const std::size_t b = planebytes(width);
    return 4 + static_cast<std::size_t>(row) * 4 * b + static_cast<std::size_t>(plane) * b +
           static_cast<std::size_t>(column / 8);
}

bool onscreen(long x, long y) { return x >= 0 && x < width_px && y >= 0 && y < height_px; }

int word(const std::uint8_t* image, std::size_t at) { return image[at] | image[at + 1] << 8; }

} // namespace

long model_imagesize(long left, long top, long right, long bottom)
{
    const long w = right - left + 1;
    const long h = bottom - top + 1;
    if (w <= 0 || h <= 0)
        return 0;
    if (w > 65536 || h > 65536)
        return 0xFFFF;
    // A 10 x 3 block gives 4 + 3 * 4 * 2 + 2 = 30.
    const long size = 4 + h * 4 * ((w + 7) / 8) + 2;
    return size > 0xFFFF ? 0xFFFF : size;
}

unsigned model_image_pixel(const std::uint8_t* image, int column, int row)
{
    const int width = word(image, 0) + 1;
    unsigned colour = 0;
    for (int plane = 0; plane < 4; ++plane)
        if (image[offset(width, row, plane, column)] & (0x80 >> (column % 8)))
            colour |= 8u >> plane;
    return colour;
}

void model_getimage(const platform::Framebuffer& screen, int left, int top, int width, int height,
                    std::uint8_t* image)
{
    image[0] = static_cast<std::uint8_t>((width - 1) & 0xFF);
    image[1] = static_cast<std::uint8_t>((width - 1) >> 8);
    image[2] = static_cast<std::uint8_t>((height - 1) & 0xFF);
    image[3] = static_cast<std::uint8_t>((height - 1) >> 8);
    // Rows are cleared first because the pixel loop below only ORs bits in.
    for (int r = 0; r < height; ++r)
        for (int plane = 0; plane < 4; ++plane)
            for (int c = 0; c < width; c += 8)
                image[offset(width, r, plane, c)] = 0;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            const long x = static_cast<long>(left) + c;
            const long y = static_cast<long>(top) + r;
            const int colour = onscreen(x, y) ? screen.pixels[static_cast<std::size_t>(y * width_px + x)] : 0;
            for (int plane = 0; plane < 4; ++plane)
                if (colour & (8 >> plane))
                    image[offset(width, r, plane, c)] |= static_cast<std::uint8_t>(0x80 >> (c % 8));
        }
}

void model_putimage(platform::Framebuffer& screen, int left, int top, const std::uint8_t* image)
{
    const int width = word(image, 0) + 1;
    const int height = word(image, 2) + 1;
    // At left 600 a width of 40 ends at column 639 and is drawn; 41 is refused whole.
    if (left < 0 || top < 0 || top >= height_px || static_cast<long>(left) + width - 1 >= width_px)
        return;
    for (int r = 0; r < height && top + r < height_px; ++r)
        for (int c = 0; c < width; ++c)
            screen.pixels[static_cast<std::size_t>((top + r) * width_px + left + c)] =
                static_cast<std::uint8_t>(model_image_pixel(image, c, r));
}

} // namespace testsupport
