#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <vector>

#include "platform/screen/framebuffer.hpp"
#include "platform/screen/graphics.hpp"
#include "tests/support/graphicsmode.hpp"

namespace {

using platform::framebuffer;

class Graphics : public testsupport::GraphicsTest {
protected:
    static void fill(int left, int top, int right, int bottom, std::uint8_t colour)
    {
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                framebuffer().at(x, y) = colour;
    }
};

TEST(InitGraph, AcceptsOnlyVgaHiAndReportsTheRestInTheDriverNumber)
{
    struct Case {
        int driver, mode, driver_after;
    };
    for (const Case c : {Case{VGA, VGAHI, VGA}, Case{0, VGAHI, grInvalidDriver}, Case{1, 0, grInvalidDriver},
                         Case{VGA, 0, grInvalidMode}, Case{VGA, 1, grInvalidMode}}) {
        framebuffer().pixels.fill(7);
        int driver = c.driver;
        int mode = c.mode;
        initgraph(&driver, &mode, "");
        EXPECT_EQ(driver, c.driver_after) << c.driver << "/" << c.mode;
        EXPECT_EQ(mode, c.mode);
        // Entering clears the screen; a refused mode leaves it alone.
        EXPECT_EQ(framebuffer().at(320, 240), c.driver_after == VGA ? 0 : 7);
        closegraph();
    }
}

TEST_F(Graphics, CleardeviceSetsEveryPixelToColourZero)
{
    framebuffer().pixels.fill(9);
    cleardevice();
    for (std::uint8_t p : framebuffer().pixels)
        ASSERT_EQ(p, 0);
}

TEST_F(Graphics, ImagesizeCountsHeaderPlanesAndTrailer)
{
    EXPECT_EQ(imagesize(0, 0, 7, 14), 66u);
    EXPECT_EQ(imagesize(0, 0, 7, 23), 102u);
    EXPECT_EQ(imagesize(100, 50, 107, 52), 6u + 3 * 4);
    EXPECT_EQ(imagesize(0, 0, 8, 0), 6u + 2 * 4) << "a ninth column takes a second byte a plane";
    EXPECT_EQ(imagesize(0, 0, 15, 9), 6u + 10 * 8);
    EXPECT_EQ(imagesize(0, 0, 639, 479), 0xFFFFu) << "too large for 16 bits";
    EXPECT_EQ(imagesize(10, 0, 9, 5), 0u);
}

// A row of eight pixels with colours 0..7 shows each colour bit in its own
// plane byte, bit 3 first, leftmost pixel in bit 7.
TEST_F(Graphics, GetimageLaysOutPlanesColourBitThreeFirst)
{
    const std::array<std::uint8_t, 8> colours{8, 4, 2, 1, 15, 0, 9, 6};
    for (int c = 0; c < 8; ++c)
        framebuffer().at(13 + c, 40) = colours[static_cast<std::size_t>(c)];

    std::vector<std::uint8_t> image(imagesize(13, 40, 20, 40), 0xEE);
    getimage(13, 40, 20, 40, image.data());

    // Header: width - 1 and height - 1 as little-endian words.
    EXPECT_EQ(image[0], 7);
    EXPECT_EQ(image[1], 0);
    EXPECT_EQ(image[2], 0);
    EXPECT_EQ(image[3], 0);
    EXPECT_EQ(image[4], 0b10001010) << "colour bit 3";
    EXPECT_EQ(image[5], 0b01001001) << "colour bit 2";
    EXPECT_EQ(image[6], 0b00101001) << "colour bit 1";
    EXPECT_EQ(image[7], 0b00011010) << "colour bit 0";
    EXPECT_EQ(image[8], 0xEE) << "the trailing bytes are not written";
}

// Colour 5 painted over two pixels of a row of colour 10, done by hand on
// the planes: the row arrives as 0xFF 0x00 0xFF 0x00 (colour bit 3 first);
// written back as 0x5F 0xA0 0x5F 0xA0 it shows colour 5 in columns x and
// x + 2 and colour 10 elsewhere.
TEST_F(Graphics, PutimageDrawsAHandMergedRow)
{
    fill(200, 100, 207, 100, 10);
    std::uint8_t image[10];
    getimage(200, 100, 207, 100, image);
    EXPECT_EQ(image[4], 0xFF);
    EXPECT_EQ(image[5], 0x00);
    EXPECT_EQ(image[6], 0xFF);
    EXPECT_EQ(image[7], 0x00);

    image[4] = 0x5F;
    image[5] = 0xA0;
    image[6] = 0x5F;
    image[7] = 0xA0;
    putimage(200, 100, image, COPY_PUT);
    const std::array<int, 8> expected{5, 10, 5, 10, 10, 10, 10, 10};
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(framebuffer().at(200 + c, 100), expected[static_cast<std::size_t>(c)]) << "column " << c;
}

TEST_F(Graphics, GetimageThenPutimageElsewhereCopiesABlockOfAnyWidth)
{
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 11; ++x)
            framebuffer().at(30 + x, 60 + y) = static_cast<std::uint8_t>((x * 3 + y * 5) % 16);
    std::vector<std::uint8_t> image(imagesize(30, 60, 40, 64));
    getimage(30, 60, 40, 64, image.data());
    putimage(301, 201, image.data(), COPY_PUT);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 11; ++x)
            ASSERT_EQ(framebuffer().at(301 + x, 201 + y), (x * 3 + y * 5) % 16) << x << "," << y;
    EXPECT_EQ(framebuffer().at(312, 201), 0) << "nothing right of the block";
    EXPECT_EQ(framebuffer().at(301, 206), 0) << "nothing below the block";
}

// An 8-wide block of 24 rows in colour 12 put at various places: which
// rows of the screen change.
TEST_F(Graphics, PutimageEdges)
{
    struct Case {
        int x, y;
        int first_row, rows; // rows drawn; 0 for none
    };
    const Case cases[] = {
        {632, 100, 100, 24}, // right column 639: drawn whole
        {633, 100, 0, 0},    // right column 640: nothing at all
        {0, 470, 470, 10},   // bottom rows below 479 dropped
        {0, 479, 479, 1},
        {-1, 100, 0, 0},     // left off screen: nothing
        {8, -1, 0, 0},       // top off screen: nothing
        {8, 480, 0, 0},
        // right column past the largest int: nothing, not a wrap onto the screen
        {INT_MAX, 100, 0, 0},
        {INT_MAX - 3, 0, 0, 0},
    };
    std::uint8_t solid[102];
    fill(0, 0, 7, 23, 12);
    getimage(0, 0, 7, 23, solid);

    for (const Case& c : cases) {
        cleardevice();
        putimage(c.x, c.y, solid, COPY_PUT);
        int changed = 0;
        int first = -1;
        for (int y = 0; y < platform::screen_height; ++y)
            for (int x = 0; x < platform::screen_width; ++x)
                if (framebuffer().at(x, y) != 0) {
                    ++changed;
                    if (first < 0)
                        first = y;
                    ASSERT_EQ(framebuffer().at(x, y), 12);
                    ASSERT_GE(x, c.x);
                    ASSERT_LE(x, c.x + 7);
                }
        EXPECT_EQ(changed, c.rows * 8) << "at (" << c.x << ", " << c.y << ")";
        if (c.rows) {
            EXPECT_EQ(first, c.first_row) << "at (" << c.x << ", " << c.y << ")";
        }
    }
}

TEST_F(Graphics, GetimageReadsColourZeroOutsideTheScreen)
{
    framebuffer().pixels.fill(15);
    std::uint8_t image[6 + 2 * 4];
    getimage(636, 478, 643, 479, image);
    // Columns 636-639 are on the screen (white), 640-643 are not.
    for (int row = 0; row < 2; ++row)
        for (int plane = 0; plane < 4; ++plane)
            EXPECT_EQ(image[4 + row * 4 + plane], 0xF0) << "row " << row << " plane " << plane;

    std::uint8_t above[6 + 4];
    getimage(-4, -1, 3, -1, above);
    for (int plane = 0; plane < 4; ++plane)
        EXPECT_EQ(above[4 + plane], 0x00);
}

// A block too large for a 16-bit size has no image that a buffer of the
// size imagesize gives could hold, and one wider than 65536 pixels none
// whose header could say its width: nothing is written for either.
TEST_F(Graphics, GetimageWritesNothingForABlockPastSixteenBits)
{
    struct Block {
        int left, top, right, bottom;
    };
    for (const Block b : {Block{0, 0, 639, 479}, Block{-30000, 5, 35536, 5}, Block{0, 0, 65536, 0}}) {
        std::vector<std::uint8_t> image(imagesize(b.left, b.top, b.right, b.bottom), 0xEE);
        ASSERT_EQ(image.size(), 0xFFFFu) << b.left << "," << b.top << " to " << b.right << "," << b.bottom;
        getimage(b.left, b.top, b.right, b.bottom, image.data());
        EXPECT_EQ(std::count(image.begin(), image.end(), 0xEE), 0xFFFF);
    }
    EXPECT_EQ(imagesize(0, 0, 65535, 0), 6u + 4 * 8192) << "65536 wide still fits the header";
}

TEST_F(Graphics, PutimageWithAnotherOperationDrawsNothing)
{
    std::uint8_t image[6 + 4];
    fill(0, 0, 7, 0, 3);
    getimage(0, 0, 7, 0, image);
    putimage(100, 100, image, 1);
    EXPECT_EQ(framebuffer().at(100, 100), 0);
}

} // namespace
