#include "graphics.hpp"

#include <algorithm>
#include <cstdint>

#include "blockimage.hpp"
#include "clip.hpp"
#include "framebuffer.hpp"
#include "video.hpp"

using platform::framebuffer;

// The framebuffer exists before and after graphics mode; these calls act on
// it in either state, while only graphics mode shows it.

void initgraph(int* driver, int* mode, const char* /*driverpath*/)
{
    if (*driver != VGA) {
        *driver = grInvalidDriver;
        return;
    }
    if (*mode != VGAHI) {
        *driver = grInvalidMode;
        return;
    }
    framebuffer().pixels.fill(0);
    platform::video_enter();
}

void closegraph() { platform::video_leave(); }

void cleardevice() { framebuffer().pixels.fill(0); }

unsigned imagesize(int left, int top, int right, int bottom)
{
    const long width = static_cast<long>(right) - left + 1;
    const long height = static_cast<long>(bottom) - top + 1;
    if (width <= 0 || height <= 0)
        return 0;
    // The header holds width - 1 and height - 1 in 16 bits: a larger block
    // has no image, whatever its size.
    if (width > 0x10000 || height > 0x10000)
        return 0xFFFFu;
    const long size = static_cast<long>(platform::image_header_bytes) +
                      height * platform::image_planes * ((width + 7) / 8) +
                      static_cast<long>(platform::image_trailer_bytes);
    return size > 0xFFFF ? 0xFFFFu : static_cast<unsigned>(size);
}

void getimage(int left, int top, int right, int bottom, void* image)
{
    // An empty block has no image; one whose image passes 16 bits cannot
    // have a buffer of the size imagesize gives for it.
    const unsigned size = imagesize(left, top, right, bottom);
    if (size == 0 || size == 0xFFFF)
        return;
    const int width = right - left + 1;
    const int height = bottom - top + 1;

    auto* out = static_cast<std::uint8_t*>(image);
    platform::write_word(out, static_cast<unsigned>(width - 1));
    platform::write_word(out + 2, static_cast<unsigned>(height - 1));

    const std::size_t planebytes = platform::plane_bytes(width);
    std::uint8_t* row = out + platform::image_header_bytes;
    for (int r = 0; r < height; ++r, row += platform::row_bytes(width)) {
        std::fill(row, row + platform::row_bytes(width), 0);
        for (int c = 0; c < width; ++c) {
            const int x = left + c;
            const int y = top + r;
            if (!platform::on_screen(x, y))
                continue;
            const unsigned colour = framebuffer().at(x, y);
            const auto bit = static_cast<std::uint8_t>(0x80 >> (c % 8));
            for (int plane = 0; plane < platform::image_planes; ++plane) {
                if (colour & (1u << (platform::image_planes - 1 - plane)))
                    row[static_cast<std::size_t>(plane) * planebytes + static_cast<std::size_t>(c / 8)] |= bit;
            }
        }
    }
}

void putimage(int left, int top, const void* image, int op)
{
    if (op != COPY_PUT)
        return;
    const auto* in = static_cast<const std::uint8_t*>(image);
    const int width = platform::read_word(in) + 1;
    const int height = platform::read_word(in + 2) + 1;
    const int rows = platform::drawn_rows(left, top, width, height);

    const std::size_t planebytes = platform::plane_bytes(width);
    const std::uint8_t* row = in + platform::image_header_bytes;
    for (int r = 0; r < rows; ++r, row += platform::row_bytes(width)) {
        for (int c = 0; c < width; ++c) {
            const auto bit = static_cast<std::uint8_t>(0x80 >> (c % 8));
            unsigned colour = 0;
            for (int plane = 0; plane < platform::image_planes; ++plane) {
                if (row[static_cast<std::size_t>(plane) * planebytes + static_cast<std::size_t>(c / 8)] & bit)
                    colour |= 1u << (platform::image_planes - 1 - plane);
            }
            framebuffer().at(left + c, top + r) = static_cast<std::uint8_t>(colour);
        }
    }
}
