// getimage and putimage convert eight pixels at a time and clip once per
// block. These tests hold them to the test support's plain pixel-by-pixel
// model of the block image, over many random blocks: on the screen, across every
// edge, off it altogether, of every width from 1 up.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/screen/framebuffer.hpp"
#include "platform/screen/graphics.hpp"
#include "tests/support/blockmodel.hpp"
#include "tests/support/graphicsmode.hpp"

namespace {

using platform::framebuffer;

constexpr int width_px = 640;
constexpr int height_px = 480;
using platform::Framebuffer;
using testsupport::model_getimage;
using testsupport::model_putimage;

std::size_t modelimagesize(int width, int height)
{
    return static_cast<std::size_t>(testsupport::model_imagesize(0, 0, width - 1, height - 1));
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
    Framebuffer screen = framebuffer();
    for (int n = 0; n < 20000; ++n) {
        const Block b = randomblock();
        const std::size_t size = modelimagesize(b.width, b.height);
        ASSERT_EQ(imagesize(b.left, b.top, b.left + b.width - 1, b.top + b.height - 1), size);
        std::vector<std::uint8_t> expected(size, 0xEE);
        std::vector<std::uint8_t> actual(size, 0xEE);
        model_getimage(screen, b.left, b.top, b.width, b.height, expected.data());
        getimage(b.left, b.top, b.left + b.width - 1, b.top + b.height - 1, actual.data());
        ASSERT_EQ(actual, expected) << "block " << b.width << "x" << b.height << " at (" << b.left << ", " << b.top
                                    << ")";
    }
    EXPECT_TRUE(screen.pixels == framebuffer().pixels)
        << "getimage changed the screen";
}

// Random plane bytes, padding bits beyond the width included, drawn at
// random places: the whole screen must come out as the model's.
TEST_F(BlockTransfer, PutimageMatchesThePixelModelOnAndAcrossTheEdges)
{
    randomscreen();
    Framebuffer screen = framebuffer();
    for (int n = 0; n < 20000; ++n) {
        const Block b = randomblock();
        std::vector<std::uint8_t> image(modelimagesize(b.width, b.height));
        for (std::uint8_t& byte : image)
            byte = static_cast<std::uint8_t>(between(0, 255));
        image[0] = static_cast<std::uint8_t>((b.width - 1) & 0xFF);
        image[1] = static_cast<std::uint8_t>((b.width - 1) >> 8);
        image[2] = static_cast<std::uint8_t>((b.height - 1) & 0xFF);
        image[3] = static_cast<std::uint8_t>((b.height - 1) >> 8);
        model_putimage(screen, b.left, b.top, image.data());
        putimage(b.left, b.top, image.data(), COPY_PUT);
        ASSERT_TRUE(screen.pixels == framebuffer().pixels)
            << "block " << b.width << "x" << b.height << " at (" << b.left << ", " << b.top << ")";
    }
}

// The read-modify-write of the strip painter, block by block: what
// getimage reads, putimage writes back unchanged wherever it draws.
TEST_F(BlockTransfer, GetimageThenPutimageInPlaceLeavesTheScreenAsItWas)
{
    randomscreen();
    Framebuffer screen = framebuffer();
    for (int n = 0; n < 5000; ++n) {
        const Block b = randomblock();
        std::vector<std::uint8_t> image(modelimagesize(b.width, b.height));
        getimage(b.left, b.top, b.left + b.width - 1, b.top + b.height - 1, image.data());
        putimage(b.left, b.top, image.data(), COPY_PUT);
        ASSERT_TRUE(screen.pixels == framebuffer().pixels)
            << "block " << b.width << "x" << b.height << " at (" << b.left << ", " << b.top << ")";
    }
}

} // namespace
