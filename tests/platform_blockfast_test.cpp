// getimage and putimage convert eight pixels at a time and clip once per
// block. These tests hold them to a plain pixel-by-pixel model of the block
// image written here, over many random blocks: on the screen, across every
// edge, off it altogether, of every width from 1 up.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/framebuffer.hpp"
#include "platform/graphics.hpp"
#include "tests/support/graphicsmode.hpp"

namespace {

using platform::framebuffer;

constexpr int width_px = 640;
constexpr int height_px = 480;
using Screen = std::array<std::uint8_t, width_px * height_px>;

// Bytes of one plane of a row, and the offset of a plane byte in the image:
// 4 header bytes, then each row's 4 planes, colour bit 3 first.
std::size_t modelplanebytes(int width) { return static_cast<std::size_t>((width + 7) / 8); }

std::size_t modeloffset(int width, int row, int plane, int column)
{
    const std::size_t b = modelplanebytes(width);
    return 4 + static_cast<std::size_t>(row) * 4 * b + static_cast<std::size_t>(plane) * b +
           static_cast<std::size_t>(column / 8);
}

bool modelonscreen(long x, long y) { return x >= 0 && x < width_px && y >= 0 && y < height_px; }

// The image of a block as the model reads it: colour 0 off the screen, and
// the two bytes after the rows left as they were.
void modelgetimage(const Screen& screen, int left, int top, int width, int height, std::vector<std::uint8_t>& image)
{
    image[0] = static_cast<std::uint8_t>((width - 1) & 0xFF);
    image[1] = static_cast<std::uint8_t>((width - 1) >> 8);
    image[2] = static_cast<std::uint8_t>((height - 1) & 0xFF);
    image[3] = static_cast<std::uint8_t>((height - 1) >> 8);
    for (int r = 0; r < height; ++r)
        for (int plane = 0; plane < 4; ++plane)
            for (int c = 0; c < width; c += 8)
                image[modeloffset(width, r, plane, c)] = 0;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            const long x = static_cast<long>(left) + c;
            const long y = static_cast<long>(top) + r;
            const int colour = modelonscreen(x, y) ? screen[static_cast<std::size_t>(y * width_px + x)] : 0;
            for (int plane = 0; plane < 4; ++plane)
                if (colour & (8 >> plane))
                    image[modeloffset(width, r, plane, c)] |= static_cast<std::uint8_t>(0x80 >> (c % 8));
        }
}

// A block is drawn only when its left and top lie on the screen and its
// right column fits; rows below the screen are dropped.
void modelputimage(Screen& screen, int left, int top, const std::vector<std::uint8_t>& image)
{
    const int width = (image[0] | image[1] << 8) + 1;
    const int height = (image[2] | image[3] << 8) + 1;
    if (left < 0 || top < 0 || top >= height_px || left + width - 1 >= width_px)
        return;
    for (int r = 0; r < height && top + r < height_px; ++r)
        for (int c = 0; c < width; ++c) {
            int colour = 0;
            for (int plane = 0; plane < 4; ++plane)
                if (image[modeloffset(width, r, plane, c)] & (0x80 >> (c % 8)))
                    colour |= 8 >> plane;
            screen[static_cast<std::size_t>((top + r) * width_px + left + c)] = static_cast<std::uint8_t>(colour);
        }
}

std::size_t modelimagesize(int width, int height)
{
    return 4 + static_cast<std::size_t>(height) * 4 * modelplanebytes(width) + 2;
}

class BlockTransfer : public testsupport::GraphicsTest {
protected:
    std::mt19937 random{20261222};

    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

    void randomscreen()
    {
        for (std::uint8_t& p : framebuffer().pixels)
            p = static_cast<std::uint8_t>(between(0, 15));
    }

    // Mostly small blocks near and across the edges, some wide ones.
    struct Block {
        int left, top, width, height;
    };
    Block randomblock()
    {
        const int width = between(0, 9) == 0 ? between(1, 200) : between(1, 40);
        const int height = between(1, 40);
        return {between(-width - 8, width_px + 8), between(-height - 8, height_px + 8), width, height};
    }
};

TEST_F(BlockTransfer, GetimageMatchesThePixelModelOnAndOffTheScreen)
{
    randomscreen();
    Screen screen;
    std::copy(framebuffer().pixels.begin(), framebuffer().pixels.end(), screen.begin());
    for (int n = 0; n < 20000; ++n) {
        const Block b = randomblock();
        const std::size_t size = modelimagesize(b.width, b.height);
        ASSERT_EQ(imagesize(b.left, b.top, b.left + b.width - 1, b.top + b.height - 1), size);
        std::vector<std::uint8_t> expected(size, 0xEE);
        std::vector<std::uint8_t> actual(size, 0xEE);
        modelgetimage(screen, b.left, b.top, b.width, b.height, expected);
        getimage(b.left, b.top, b.left + b.width - 1, b.top + b.height - 1, actual.data());
        ASSERT_EQ(actual, expected) << "block " << b.width << "x" << b.height << " at (" << b.left << ", " << b.top
                                    << ")";
    }
    EXPECT_TRUE(std::equal(screen.begin(), screen.end(), framebuffer().pixels.begin()))
        << "getimage changed the screen";
}

// Random plane bytes, padding bits beyond the width included, drawn at
// random places: the whole screen must come out as the model's.
TEST_F(BlockTransfer, PutimageMatchesThePixelModelOnAndAcrossTheEdges)
{
    randomscreen();
    Screen screen;
    std::copy(framebuffer().pixels.begin(), framebuffer().pixels.end(), screen.begin());
    for (int n = 0; n < 20000; ++n) {
        const Block b = randomblock();
        std::vector<std::uint8_t> image(modelimagesize(b.width, b.height));
        for (std::uint8_t& byte : image)
            byte = static_cast<std::uint8_t>(between(0, 255));
        image[0] = static_cast<std::uint8_t>((b.width - 1) & 0xFF);
        image[1] = static_cast<std::uint8_t>((b.width - 1) >> 8);
        image[2] = static_cast<std::uint8_t>((b.height - 1) & 0xFF);
        image[3] = static_cast<std::uint8_t>((b.height - 1) >> 8);
        modelputimage(screen, b.left, b.top, image);
        putimage(b.left, b.top, image.data(), COPY_PUT);
        ASSERT_TRUE(std::equal(screen.begin(), screen.end(), framebuffer().pixels.begin()))
            << "block " << b.width << "x" << b.height << " at (" << b.left << ", " << b.top << ")";
    }
}

// The read-modify-write of the strip painter, block by block: what
// getimage reads, putimage writes back unchanged wherever it draws.
TEST_F(BlockTransfer, GetimageThenPutimageInPlaceLeavesTheScreenAsItWas)
{
    randomscreen();
    Screen screen;
    std::copy(framebuffer().pixels.begin(), framebuffer().pixels.end(), screen.begin());
    for (int n = 0; n < 5000; ++n) {
        const Block b = randomblock();
        std::vector<std::uint8_t> image(modelimagesize(b.width, b.height));
        getimage(b.left, b.top, b.left + b.width - 1, b.top + b.height - 1, image.data());
        putimage(b.left, b.top, image.data(), COPY_PUT);
        ASSERT_TRUE(std::equal(screen.begin(), screen.end(), framebuffer().pixels.begin()))
            << "block " << b.width << "x" << b.height << " at (" << b.left << ", " << b.top << ")";
    }
}

} // namespace
