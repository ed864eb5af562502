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
// Images are read and written, and screens painted, by the tests' block
// model, pixel by pixel from the layout.
//
// Input, repeated: call (1 byte: its value modulo 3 is 0 imagesize, 1
// getimage, 2 putimage; bit 2 raw int coordinates instead of ones around
// the screen; bit 3 blocks up to screen size instead of small ones), then
// the call's fields as the code below takes them.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzzinput.hpp"
#include "fuzz/screencheck.hpp"
#include "platform/screen/graphics.hpp"
#include "tests/support/blockmodel.hpp"

namespace {

platform::Framebuffer model;

using testsupport::model_imagesize;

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
    const long want = model_imagesize(b.left, b.top, b.right, b.bottom);
    const unsigned got = imagesize(b.left, b.top, b.right, b.bottom);
    FUZZ_CHECK(got == static_cast<unsigned>(want), "imagesize(%d, %d, %d, %d) is %u, expected %ld", b.left, b.top,
               b.right, b.bottom, got, want);
}

void check_getimage(fuzz::Input& in, bool raw, bool big, std::vector<std::uint8_t>& image)
{
    const Block b = take_block(in, raw, big);
    const unsigned size = imagesize(b.left, b.top, b.right, b.bottom);
    const bool written = size != 0 && size != 0xFFFF;
    std::vector<std::uint8_t> got(written ? size : 0, 0xEE);
    getimage(b.left, b.top, b.right, b.bottom, got.data());
    fuzz::check_screen(model, "getimage");
    if (!written)
        return;

    const int w = b.right - b.left + 1;
    const int h = b.bottom - b.top + 1;
    std::vector<std::uint8_t> want(size, 0xEE);
    testsupport::model_getimage(model, b.left, b.top, w, h, want.data());
    for (std::size_t i = 0; i < size; ++i)
        FUZZ_CHECK(got[i] == want[i], "getimage of the %d x %d block at (%d, %d): byte %zu is 0x%02X, expected 0x%02X",
                   w, h, b.left, b.top, i, got[i], want[i]);
    image = std::move(got);
}

// An image of random pixels, of the size imagesize gives for its block.
std::vector<std::uint8_t> random_image(fuzz::Input& in, bool big)
{
    const int w = in.between(1, big ? 700 : 40);
    int h = in.between(1, big ? 520 : 50);
    while (model_imagesize(0, 0, w - 1, h - 1) == 0xFFFF)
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

void check_putimage(fuzz::Input& in, bool raw, bool big, const std::vector<std::uint8_t>& last)
{
    const auto source = in.take<std::uint8_t>();
    const bool copy = (source & 0x0F) != 0x0F;
    const std::vector<std::uint8_t> image = (source & 0x10) || last.empty() ? random_image(in, big) : last;
    const int left = raw ? in.take<int>() : in.between(-50, 690);
    const int top = raw ? in.take<int>() : in.between(-50, 530);
    const int op = copy ? COPY_PUT : 1 + (source >> 5);

    putimage(left, top, image.data(), op);

    if (op == COPY_PUT)
        testsupport::model_putimage(model, left, top, image.data());
    fuzz::check_screen(model, "putimage");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    fuzz::start_pattern(model);
    std::vector<std::uint8_t> last;
    for (int call = 0; call < 8 && !in.empty(); ++call) {
        const auto kind = in.take<std::uint8_t>();
        const bool raw = kind & 4;
        const bool big = kind & 8;
        switch (kind % 3) {
        case 0:
            check_imagesize(in, raw, big);
            break;
        case 1:
            check_getimage(in, raw, big, last);
            break;
        default:
            check_putimage(in, raw, big, last);
            break;
        }
    }
    return 0;
}
