#include "platform/graphics.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__) && !defined(BIG5VGA_PORTABLE_PLANES)
#include <emmintrin.h>
#endif

#include "platform/blockimage.hpp"
#include "platform/clip.hpp"
#include "platform/framebuffer.hpp"
#include "platform/video.hpp"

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

// The four plane bytes of eight pixels, colour bit 3 first: bit b of
// pixel i goes to bit 7 - i of plane 3 - b's byte. SSE2 is on every x86-64;
// elsewhere, or with BIG5VGA_PORTABLE_PLANES (the tests build both), plain
// 64-bit arithmetic does it.
#if defined(__SSE2__) && !defined(BIG5VGA_PORTABLE_PLANES)
// Reversed, pixel 0 sits in the top byte; shifting each 16-bit lane left
// by 7 - b brings bit b of every byte to that byte's top bit (a lane's low
// byte never reaches its high byte's top bit), where movemask collects it.
void toplanes(std::uint64_t eight, std::uint8_t* plane, std::size_t stride)
{
    const __m128i v = _mm_cvtsi64_si128(static_cast<long long>(__builtin_bswap64(eight)));
    plane[0] = static_cast<std::uint8_t>(_mm_movemask_epi8(_mm_slli_epi16(v, 4)));
    plane[stride] = static_cast<std::uint8_t>(_mm_movemask_epi8(_mm_slli_epi16(v, 5)));
    plane[2 * stride] = static_cast<std::uint8_t>(_mm_movemask_epi8(_mm_slli_epi16(v, 6)));
    plane[3 * stride] = static_cast<std::uint8_t>(_mm_movemask_epi8(_mm_slli_epi16(v, 7)));
}

// The same for two rows of an 8-pixel-wide block at once: the second row
// in the high half, so each movemask gives both rows' bytes of a plane.
void toplanes2(std::uint64_t first, std::uint64_t second, std::uint8_t* plane, std::size_t rowbytes)
{
    const __m128i v = _mm_set_epi64x(static_cast<long long>(__builtin_bswap64(second)),
                                     static_cast<long long>(__builtin_bswap64(first)));
    for (int p = 0; p < image_planes; ++p) {
        const auto both = static_cast<unsigned>(_mm_movemask_epi8(_mm_sll_epi16(v, _mm_cvtsi32_si128(4 + p))));
        plane[p] = static_cast<std::uint8_t>(both & 0xFF);
        plane[rowbytes + static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(both >> 8);
    }
}
#else
// The multiplier moves every pixel's bit to its own place in the top byte;
// no two products meet, so nothing carries.
std::uint8_t planebyte(std::uint64_t eight, int bit)
{
    const std::uint64_t bits = (eight >> bit) & 0x0101010101010101u;
    return static_cast<std::uint8_t>((bits * 0x8040201008040201u) >> 56);
}

void toplanes(std::uint64_t eight, std::uint8_t* plane, std::size_t stride)
{
    for (int p = 0; p < image_planes; ++p)
        plane[static_cast<std::size_t>(p) * stride] = planebyte(eight, image_planes - 1 - p);
}

void toplanes2(std::uint64_t first, std::uint64_t second, std::uint8_t* plane, std::size_t rowbytes)
{
    toplanes(first, plane, 1);
    toplanes(second, plane + rowbytes, 1);
}
#endif

// The other way: byte i of spread[plane][v] is bit 7 - i of v, moved to
// the colour bit of that plane (plane 0 is colour bit 3).
constexpr std::array<std::array<std::uint64_t, 256>, image_planes> spread_table()
{
    std::array<std::array<std::uint64_t, 256>, image_planes> table{};
    for (int plane = 0; plane < image_planes; ++plane) {
        const auto colourbit = static_cast<unsigned>(image_planes - 1 - plane);
        for (unsigned v = 0; v < 256; ++v)
            for (unsigned i = 0; i < 8; ++i)
                table[static_cast<std::size_t>(plane)][v] |= static_cast<std::uint64_t>((v >> (7 - i)) & 1u)
                                                            << (8 * i + colourbit);
    }
    return table;
}
constexpr std::array<std::array<std::uint64_t, 256>, image_planes> spread = spread_table();

// The eight pixels of plane byte b of an image row.
std::uint64_t topixels(const std::uint8_t* row, std::size_t b, std::size_t stride)
{
    static_assert(image_planes == 4);
    return spread[0][row[b]] | spread[1][row[stride + b]] | spread[2][row[2 * stride + b]] |
           spread[3][row[3 * stride + b]];
}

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

    // Only the part of the block on the screen is read; the rest is 0.
    const platform::Span columns = platform::onscreen_columns(left, width);
    platform::Span rows = platform::onscreen_rows(top, height);
    if (columns.begin >= columns.end)
        rows = {0, 0};
    if (rows.begin > 0)
        std::memset(rows_out, 0, static_cast<std::size_t>(rows.begin) * rowbytes);
    if (rows.end < height)
        std::memset(rows_out + static_cast<std::size_t>(rows.end) * rowbytes, 0,
                    static_cast<std::size_t>(height - rows.end) * rowbytes);
    if (rows.begin >= rows.end)
        return;

    // Plane bytes wholefirst to wholeend - 1 have all 8 columns on the
    // screen and convert straight from it; those before and after are
    // gathered pixel by pixel, with colour 0 off the screen and past the
    // block's last column.
    const auto wholefirst = static_cast<std::size_t>((columns.begin + 7) / 8);
    const auto wholeend = std::max(wholefirst, static_cast<std::size_t>(columns.end / 8));
    const auto convert = [planebytes](std::uint8_t* row, std::size_t b, std::uint64_t eight) {
        toplanes(eight, row + b, planebytes);
    };
    const std::uint8_t* const pixels = framebuffer().pixels.data();
    const auto gather = [&columns, pixels](long start, std::size_t b) {
        std::uint64_t eight = 0;
        for (int i = 0; i < 8; ++i) {
            const int c = static_cast<int>(8 * b) + i;
            if (c >= columns.begin && c < columns.end)
                eight |= static_cast<std::uint64_t>(pixels[start + c]) << (8 * i);
        }
        return eight;
    };

    // The usual block, the strip painter's among them: every column on the
    // screen and every plane byte whole.
    if (columns.begin == 0 && columns.end == width && width % 8 == 0) {
        const std::uint8_t* line = pixels + (static_cast<long>(top + rows.begin) * screen_width + left);
        std::uint8_t* row = rows_out + static_cast<std::size_t>(rows.begin) * rowbytes;
        if (width == 8) {
            int r = rows.begin;
            for (; r + 1 < rows.end; r += 2, line += 2 * screen_width, row += 2 * rowbytes)
                toplanes2(load8(line), load8(line + screen_width), row, rowbytes);
            if (r < rows.end)
                toplanes(load8(line), row, 1);
            return;
        }
        for (int r = rows.begin; r < rows.end; ++r, line += screen_width, row += rowbytes)
            for (std::size_t b = 0; b < planebytes; ++b)
                convert(row, b, load8(line + 8 * b));
        return;
    }

    for (int r = rows.begin; r < rows.end; ++r) {
        // The screen index of the block's column c in this row is start + c;
        // only columns in [columns.begin, columns.end) are ever read.
        const long start = static_cast<long>(top + r) * screen_width + left;
        std::uint8_t* row = rows_out + static_cast<std::size_t>(r) * rowbytes;
        std::size_t b = 0;
        for (; b < wholefirst; ++b)
            convert(row, b, gather(start, b));
        for (; b < wholeend; ++b)
            convert(row, b, load8(pixels + (start + static_cast<long>(8 * b))));
        for (; b < planebytes; ++b)
            convert(row, b, gather(start, b));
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
    const std::size_t whole = static_cast<std::size_t>(width / 8);
    const int rest = width % 8;
    std::uint8_t* line = pixels + static_cast<std::size_t>(top) * screen_width + left;
    // An 8-pixel-wide block, the strip painter's, has one plane byte a
    // plane; alone it keeps the compiler from vectorising a loop of one.
    if (width == 8) {
        for (int r = 0; r < rows; ++r, row += rowbytes, line += screen_width)
            store8(line, topixels(row, 0, 1));
        return;
    }
    for (int r = 0; r < rows; ++r, row += rowbytes, line += screen_width) {
        for (std::size_t b = 0; b < whole; ++b)
            store8(line + 8 * b, topixels(row, b, planebytes));
        if (rest != 0) {
            const std::uint64_t eight = topixels(row, whole, planebytes);
            for (int i = 0; i < rest; ++i)
                line[8 * whole + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(eight >> (8 * i));
        }
    }
}
