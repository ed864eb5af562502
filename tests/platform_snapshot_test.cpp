#include <gtest/gtest.h>

#include <filesystem>

#include "platform/framebuffer.hpp"
#include "platform/snapshot.hpp"
#include "tests/support/pngread.hpp"
#include "tests/support/tempdir.hpp"

namespace {

using testsupport::TempDir;

TEST(Snapshot, IsAnIndexedPngWhoseIndexIsTheColourNumber)
{
    platform::Framebuffer screen;
    for (int y = 0; y < platform::screen_height; ++y)
        for (int x = 0; x < platform::screen_width; ++x)
            screen.at(x, y) = static_cast<std::uint8_t>((x / 40 + y) % 16);

    TempDir dir;
    const std::string path = (dir.path() / "screen.png").string();
    std::string error;
    ASSERT_TRUE(platform::write_png(path, screen, &error)) << error;

    const auto image = testsupport::read_png(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 640);
    EXPECT_EQ(image->height, 480);
    ASSERT_TRUE(image->indexed);
    for (std::size_t i = 0; i < screen.pixels.size(); ++i) {
        ASSERT_EQ(image->index[i], screen.pixels[i]) << "pixel " << i;
        const auto& rgb = platform::vga_palette[screen.pixels[i]];
        ASSERT_EQ(image->rgb[i], (std::array<std::uint8_t, 3>{rgb.r, rgb.g, rgb.b})) << "pixel " << i;
    }
}

TEST(Snapshot, PaletteIsTheStandardVgaOne)
{
    const char* expected[] = {"000000", "0000AA", "00AA00", "00AAAA", "AA0000", "AA00AA", "AA5500", "AAAAAA",
                              "555555", "5555FF", "55FF55", "55FFFF", "FF5555", "FF55FF", "FFFF55", "FFFFFF"};
    for (int i = 0; i < 16; ++i) {
        const auto& c = platform::vga_palette[static_cast<std::size_t>(i)];
        char hex[7];
        std::snprintf(hex, sizeof hex, "%02X%02X%02X", c.r, c.g, c.b);
        EXPECT_STREQ(hex, expected[i]) << "colour " << i;
    }
}

TEST(Snapshot, AFailedWriteLeavesNoFileAndSaysWhy)
{
    TempDir dir;
    const auto path = dir.path() / "missing" / "screen.png";
    std::string error;
    EXPECT_FALSE(platform::write_png(path.string(), platform::Framebuffer{}, &error));
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

} // namespace
