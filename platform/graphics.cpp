#include "graphics.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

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
    const long size = static_cast<long>(platform::image_header_bytes) +
                      height * platform::image_planes * ((width + 7) / 8) +
                      static_cast<long>(platform::image_trailer_bytes);
    return size > 0xFFFF ? 0xFFFFu : static_cast<unsigned>(size);
}

namespace {

using platform::image_header_bytes;
using platform::image_planes;
using platform::screen_width;

// Eight pixels travel as one 64-bit word, the leftmost pixel in its lowest
// byte, so that a row of the screen converts 8 pixels at a time.
std::uint64_t load8(const std::uint8_t* p)
{
    std::uint64_t eight;
    std::memcpy(&eight, p, sizeof eight);
    if constexpr (std::endian::native == std::endian::big)
        eight = __builtin_bswap64(eight);
    return eight;
}

void store8(std::uint8_t* p, std::uint64_t eight)
{
    if constexpr (std::endian::native == std::endian::big)
        eight = __builtin_bswap64(eight);
    std::memcpy(p, &eight, sizeof eight);
}

// The plane byte of colour bit `bit` of eight pixels: bit `bit` of byte i
// goes to bit 7 - i. The multiplier moves every pixel's bit to its own
// place in the top byte; no two products meet, so nothing carries.
std::uint8_t planebyte(std::uint64_t eight, int bit)
{
    const std::uint64_t bits = (eight >> bit) & 0x0101010101010101u;
    return static_cast<std::uint8_t>((bits * 0x8040201008040201u) >> 56);
}

// The other way: byte i of spread[v] is bit 7 - i of v, as 0 or 1.
constexpr std::array<std::uint64_t, 256> spread_table()
{
    std::array<std::uint64_t, 256> table{};
    for (unsigned v = 0; v < 256; ++v)
        for (unsigned i = 0; i < 8; ++i)
            table[v] |= static_cast<std::uint64_t>((v >> (7 - i)) & 1u) << (8 * i);
    return table;
}
constexpr std::array<std::uint64_t, 256> spread = spread_table();

} // namespace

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
    const std::size_t rowbytes = platform::row_bytes(width);
    std::uint8_t* const rows_out = out + image_header_bytes;
    std::memset(rows_out, 0, static_cast<std::size_t>(height) * rowbytes);

    // Only the part of the block on the screen is read; the rest stays 0.
    const platform::Span columns = platform::onscreen_columns(left, width);
    const platform::Span rows = platform::onscreen_rows(top, height);
    if (columns.begin >= columns.end || rows.begin >= rows.end)
        return;

    const std::uint8_t* const pixels = framebuffer().pixels.data();
    for (int r = rows.begin; r < rows.end; ++r) {
        // Screen index of the block's column c in this row: start + c.
        const long start = static_cast<long>(top + r) * screen_width + left;
        std::uint8_t* row = rows_out + static_cast<std::size_t>(r) * rowbytes;
        for (std::size_t b = 0; b < planebytes; ++b) {
            const int first = static_cast<int>(8 * b);
            std::uint64_t eight = 0;
            if (first >= columns.begin && first + 8 <= columns.end) {
                eight = load8(pixels + (start + first));
            } else {
                for (int i = 0; i < 8; ++i) {
                    const int c = first + i;
                    if (c >= columns.begin && c < columns.end)
                        eight |= static_cast<std::uint64_t>(pixels[start + c]) << (8 * i);
                }
            }
            for (int plane = 0; plane < image_planes; ++plane)
                row[static_cast<std::size_t>(plane) * planebytes + b] = planebyte(eight, image_planes - 1 - plane);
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
    if (rows == 0)
        return;

    // drawn_rows has put every drawn pixel on the screen.
    const std::size_t planebytes = platform::plane_bytes(width);
    const std::size_t rowbytes = platform::row_bytes(width);
    std::uint8_t* const pixels = framebuffer().pixels.data();
    const std::uint8_t* row = in + image_header_bytes;
    for (int r = 0; r < rows; ++r, row += rowbytes) {
        std::uint8_t* line = pixels + static_cast<std::size_t>(top + r) * screen_width + left;
        for (std::size_t b = 0; b < planebytes; ++b) {
            std::uint64_t eight = 0;
            for (int plane = 0; plane < image_planes; ++plane)
                eight |= spread[row[static_cast<std::size_t>(plane) * planebytes + b]] << (image_planes - 1 - plane);
            const int first = static_cast<int>(8 * b);
            if (width - first >= 8) {
                store8(line + first, eight);
            } else {
                for (int i = 0; first + i < width; ++i)
                    line[first + i] = static_cast<std::uint8_t>(eight >> (8 * i));
            }
        }
    }
}
