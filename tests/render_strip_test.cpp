#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/screen/framebuffer.hpp"
#include "platform/screen/graphics.hpp"
#include "render/strip.hpp"
#include "tests/support/graphicsmode.hpp"
#include "tests/support/screencompare.hpp"

namespace {

using platform::framebuffer;
using platform::Framebuffer;

using Strip = testsupport::GraphicsTest;

// A screen of random colours, so that a pixel taken from the wrong place or
// a plane left unmerged shows.
Framebuffer noise(std::uint32_t seed)
{
    std::mt19937 random(seed);
    Framebuffer screen;
    for (auto& p : screen.pixels)
        p = static_cast<std::uint8_t>(random() & 15);
    return screen;
}

std::vector<std::uint8_t> random_strip(int rows, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> strip(static_cast<std::size_t>(rows));
    for (auto& b : strip)
        b = static_cast<std::uint8_t>(random());
    // Bits in the first and last column and row, whatever the draw gave.
    strip.front() |= 0x81;
    strip.back() |= 0x81;
    return strip;
}

// The strip painted on `screen` pixel by pixel: painted rows 0 to drawn - 1.
void paint(Framebuffer& screen, const std::vector<std::uint8_t>& strip, int drawn, int x, int y, int colour)
{
    for (int r = 0; r < drawn; ++r)
        for (int c = 0; c < 8; ++c)
            if (strip[static_cast<std::size_t>(r)] & (0x80 >> c))
                screen.at(x + c, y + r) = static_cast<std::uint8_t>(colour & 15);
}

TEST_F(Strip, ColourFiveOverColourTenMergesEveryPlane)
{
    // A row of colour 10 painted with 0xA0 in colour 5: columns x and x + 2
    // take colour 5, the other six keep 10; as planes, colour bit 3 first,
    // 0xFF 0x00 0xFF 0x00 become 0x5F 0xA0 0x5F 0xA0.
    for (const int x : {0, 13, 632}) {
        framebuffer().pixels.fill(0);
        for (int c = 0; c < 8; ++c)
            framebuffer().at(x + c, 40) = 10;
        const std::uint8_t strip[3] = {0xA0, 0x00, 0x00};
        putstrip(strip, 3, static_cast<std::int16_t>(x), 40, 5);

        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(framebuffer().at(x + c, 40), (c == 0 || c == 2) ? 5 : 10) << "x " << x << " column " << c;

        std::uint8_t image[16] = {};
        ASSERT_LE(imagesize(x, 40, x + 7, 40), sizeof image);
        getimage(x, 40, x + 7, 40, image);
        EXPECT_EQ(image[4], 0x5F) << x;
        EXPECT_EQ(image[5], 0xA0) << x;
        EXPECT_EQ(image[6], 0x5F) << x;
        EXPECT_EQ(image[7], 0xA0) << x;
    }
}

// One strip over random colours, compared with the strip painted pixel by
// pixel; the cases walk the row counts, colours and the screen's edges.
TEST_F(Strip, PaintsSetBitsInTheColourAndLeavesTheRest)
{
    struct Case {
        const char* name;
        int rows, x, y, colour;
        int drawn; // rows that show: 0 for none
    };
    const Case cases[] = {
        {"rows15", 15, 0, 0, 9, 15},
        {"rows24", 24, 40, 100, 12, 24},
        {"rows3", 3, 200, 300, 6, 3},
        {"rows4", 4, 208, 301, 5, 4},
        {"rows5", 5, 216, 302, 10, 5},
        {"rows6", 6, 224, 303, 2, 6},
        {"rows10", 10, 232, 304, 13, 10},
        {"rows14", 14, 240, 305, 1, 14},
        {"rows47", 47, 300, 17, 11, 47},
        {"unaligned", 24, 13, 50, 14, 24},
        {"colour0", 24, 99, 2, 0, 24},
        {"colour15", 15, 255, 333, 15, 15},
        {"colour18like2", 24, 64, 64, 18, 24},
        {"colour255like15", 15, 77, 77, 255, 15},
        {"lastcolumnfits", 24, 632, 200, 7, 24},
        {"lastrowclipped", 24, 300, 470, 13, 10},
        {"onerowleft", 15, 1, 479, 3, 1},
        {"rightpassesedge", 24, 633, 200, 7, 0},
        {"farright", 15, 639, 10, 7, 0},
        {"belowscreen", 15, 10, 480, 7, 0},
        {"negativex", 24, -1, 10, 7, 0},
        {"negativey", 24, 10, -1, 7, 0},
        {"veryfarleft", 15, -8, -20, 7, 0},
        {"tworows", 2, 10, 10, 7, 0},
        {"onerow", 1, 10, 10, 7, 0},
        {"norows", 0, 10, 10, 7, 0},
        {"negativerows", -5, 10, 10, 7, 0},
        {"rows48", 48, 10, 10, 7, 0},
    };
    std::uint32_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Framebuffer before = noise(seed);
        const std::vector<std::uint8_t> strip = random_strip(c.rows > 0 ? c.rows : 1, seed + 100);
        ++seed;
        framebuffer() = before;
        putstrip(strip.data(), static_cast<std::int16_t>(c.rows), static_cast<std::int16_t>(c.x),
                 static_cast<std::int16_t>(c.y), static_cast<std::uint8_t>(c.colour));

        Framebuffer expected = before;
        paint(expected, strip, c.drawn, c.x, c.y, c.colour);
        EXPECT_TRUE(testsupport::same_screen(framebuffer(), expected, std::string("strip-") + c.name));
    }
}

TEST_F(Strip, AnAllZeroStripChangesNothing)
{
    const Framebuffer before = noise(7);
    framebuffer() = before;
    const std::vector<std::uint8_t> strip(24, 0);
    putstrip(strip.data(), 24, 13, 21, 15);
    putstrip(strip.data(), 15, 632, 470, 0);
    EXPECT_TRUE(testsupport::same_screen(framebuffer(), before, "strip-zero"));
}

// A later strip covers an earlier one only at its own set pixels, and takes
// its colour exactly there: colour 2 over colour 5 is 2, not a mixture.
TEST_F(Strip, OverlapKeepsTheOtherColourAndRepeatingChangesNothing)
{
    framebuffer().pixels.fill(0);
    const std::vector<std::uint8_t> first = random_strip(24, 11);
    const std::vector<std::uint8_t> second = random_strip(24, 12);
    putstrip(first.data(), 24, 100, 100, 5);
    putstrip(second.data(), 24, 103, 108, 2);

    Framebuffer expected;
    paint(expected, first, 24, 100, 100, 5);
    paint(expected, second, 24, 103, 108, 2);
    EXPECT_TRUE(testsupport::same_screen(framebuffer(), expected, "strip-overlap"));

    putstrip(second.data(), 24, 103, 108, 2);
    EXPECT_TRUE(testsupport::same_screen(framebuffer(), expected, "strip-twice"));
}

// Every pair of old and new colour, one pixel each: the set pixel takes the
// new colour, its clear neighbour keeps the old one.
TEST_F(Strip, EveryColourReplacesEveryColour)
{
    for (int old = 0; old < 16; ++old) {
        for (int colour = 0; colour < 16; ++colour) {
            const int x = 8 * colour + 200;
            const int y = 3 * old;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 8; ++c)
                    framebuffer().at(x + c, y + r) = static_cast<std::uint8_t>(old);
            const std::uint8_t strip[3] = {0x80, 0x00, 0x01};
            putstrip(strip, 3, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                     static_cast<std::uint8_t>(colour));
            EXPECT_EQ(framebuffer().at(x, y), colour) << old << " under " << colour;
            EXPECT_EQ(framebuffer().at(x + 1, y), old) << old << " under " << colour;
            EXPECT_EQ(framebuffer().at(x + 7, y + 2), colour) << old << " under " << colour;
            EXPECT_EQ(framebuffer().at(x + 6, y + 2), old) << old << " under " << colour;
        }
    }
}

} // namespace
