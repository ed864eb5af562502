// The block-image calls of the graphics library (imagesize, getimage,
// putimage) over random blocks, coordinates, images and operations, a few
// calls an input, each checked against the documented behaviour:
//   - imagesize is 4 + height * 4 * ceil(width / 8) + 2 bytes, 0 for an
//     empty block, 0xFFFF past 16 bits or for a block wider or taller than
//     the header's 16-bit words can say, for any int coordinates;
//   - getimage writes a block image (blockimage.hpp) of the screen, pixels
//     off the screen colour 0, into a buffer of exactly imagesize bytes, and
//     nothing at all (into a buffer of none) for an empty or oversized block;
//   - putimage draws a COPY_PUT block where it starts on the screen and its
//     right column fits, dropping its rows below the screen, and nothing for
//     any other operation; it never changes another pixel.
// Images are read and screens painted here from the layout, pixel by pixel.
//
// Input, repeated: call (1 byte: its value modulo 3 is 0 imagesize, 1
// getimage, 2 putimage; bit 2 raw int coordinates instead of ones around
// the screen; bit 3 blocks up to screen size instead of small ones), then
// the call's fields as the code below takes them.

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzzinput.hpp"
#include "fuzz/screenmodel.hpp"
#include "platform/graphics.hpp"

namespace {

fuzz::ScreenModel model;

long expected_size(long left, long top, long right, long bottom)
{
    const long w = right - left + 1;
    const long h = bottom - top + 1;
    if (w <= 0 || h <= 0)
        return 0;
    if (w > 65536 || h > 65536)
        return 0xFFFF;
    const long size = 4 + h * 4 * ((w + 7) / 8) + 2;
    return size > 0xFFFF ? 0xFFFF : size;
}

int word(const std::vector<std::uint8_t>& image, std::size_t at) { return image[at] | image[at + 1] << 8; }

// The colour of pixel (c, r) of a block image w pixels wide.
unsigned pixel(const std::vector<std::uint8_t>& image, int w, int c, int r)
{
    const std::size_t b = static_cast<std::size_t>((w + 7) / 8);
    const std::size_t row = 4 + static_cast<std::size_t>(r) * 4 * b;
    unsigned colour = 0;
    for (int plane = 0; plane < 4; ++plane)
        if (image[row + static_cast<std::size_t>(plane) * b + static_cast<std::size_t>(c / 8)] & (0x80 >> (c % 8)))
            colour |= 8u >> plane;
    return colour;
}

struct Block {
    int left, top, right, bottom;
};

// Small blocks unless big is asked for: the edges are where the rules
// are, and a screen-sized block costs a hundred small ones.
Block take_block(fuzz::Input& in, bool raw, bool big)
{
    if (raw)
        return {in.take<int>(), in.take<int>(), in.take<int>(), in.take<int>()};
    const int left = in.between(-700, 1340);
    const int top = in.between(-500, 980);
    return {left, top, left + in.between(-2, big ? 700 : 40), top + in.between(-2, big ? 500 : 50)};
}

void check_imagesize(fuzz::Input& in, bool raw, bool big)
{
    const Block b = take_block(in, raw, big);
    const long want = expected_size(b.left, b.top, b.right, b.bottom);
    const unsigned got = imagesize(b.left, b.top, b.right, b.bottom);
    FUZZ_CHECK(got == static_cast<unsigned>(want), "imagesize(%d, %d, %d, %d) is %u, expected %ld", b.left, b.top,
               b.right, b.bottom, got, want);
}

void check_getimage(fuzz::Input& in, bool raw, bool big, std::vector<std::uint8_t>& image, int& w, int& h)
{
    const Block b = take_block(in, raw, big);
    const unsigned size = imagesize(b.left, b.top, b.right, b.bottom);
    const bool written = size != 0 && size != 0xFFFF;
    std::vector<std::uint8_t> got(written ? size : 0);
    getimage(b.left, b.top, b.right, b.bottom, got.data());
    fuzz::check_screen(model, "getimage");
    if (!written)
        return;

    w = b.right - b.left + 1;
    h = b.bottom - b.top + 1;
    FUZZ_CHECK(word(got, 0) == w - 1 && word(got, 2) == h - 1, "getimage header %d x %d for a %d x %d block",
               word(got, 0) + 1, word(got, 2) + 1, w, h);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const long x = static_cast<long>(b.left) + c;
            const long y = static_cast<long>(b.top) + r;
            const bool on = x >= 0 && x < fuzz::width && y >= 0 && y < fuzz::height;
            const unsigned want = on ? model.at(static_cast<int>(x), static_cast<int>(y)) : 0;
            FUZZ_CHECK(pixel(got, w, c, r) == want, "getimage pixel (%ld, %ld) is %u, expected %u", x, y,
                       pixel(got, w, c, r), want);
        }
    image = std::move(got);
}

// An image of random pixels, of the size imagesize gives for its block.
std::vector<std::uint8_t> random_image(fuzz::Input& in, bool big, int& w, int& h)
{
    w = in.between(1, big ? 700 : 40);
    h = in.between(1, big ? 520 : 50);
    while (expected_size(0, 0, w - 1, h - 1) == 0xFFFF)
        h /= 2;
    std::vector<std::uint8_t> image(imagesize(0, 0, w - 1, h - 1));
    std::uint32_t state = in.take<std::uint32_t>() | 1;
    for (auto& byte : image) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    image[0] = static_cast<std::uint8_t>((w - 1) & 0xFF);
    image[1] = static_cast<std::uint8_t>((w - 1) >> 8);
    image[2] = static_cast<std::uint8_t>((h - 1) & 0xFF);
    image[3] = static_cast<std::uint8_t>((h - 1) >> 8);
    return image;
}

void check_putimage(fuzz::Input& in, bool raw, bool big, const std::vector<std::uint8_t>& last, int lastw, int lasth)
{
    const auto source = in.take<std::uint8_t>();
    const bool copy = (source & 0x0F) != 0x0F;
    int w = lastw;
    int h = lasth;
    const std::vector<std::uint8_t> image = (source & 0x10) || last.empty() ? random_image(in, big, w, h) : last;
    const int left = raw ? in.take<int>() : in.between(-50, 690);
    const int top = raw ? in.take<int>() : in.between(-50, 530);
    const int op = copy ? COPY_PUT : 1 + (source >> 5);

    putimage(left, top, image.data(), op);

    const long right = static_cast<long>(left) + w - 1;
    if (op == COPY_PUT && left >= 0 && top >= 0 && top < fuzz::height && right < fuzz::width) {
        for (int r = 0; r < std::min(h, fuzz::height - top); ++r)
            for (int c = 0; c < w; ++c)
                model.set(left + c, top + r, pixel(image, w, c, r));
    }
    fuzz::check_screen(model, "putimage");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    fuzz::start_pattern(model);
    std::vector<std::uint8_t> last;
    int lastw = 0;
    int lasth = 0;
    for (int call = 0; call < 8 && !in.empty(); ++call) {
        const auto kind = in.take<std::uint8_t>();
        const bool raw = kind & 4;
        const bool big = kind & 8;
        switch (kind % 3) {
        case 0:
            check_imagesize(in, raw, big);
            break;
        case 1:
            check_getimage(in, raw, big, last, lastw, lasth);
            break;
        default:
            check_putimage(in, raw, big, last, lastw, lasth);
            break;
        }
    }
    return 0;
}
