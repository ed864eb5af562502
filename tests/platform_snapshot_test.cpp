/*
 * Writes a framebuffer to a PNG file with write_png and reads it back to compare size, palette and
 * pixels. The built-in palette is checked against the same reference colours as the one in the
 * file, and a write into a missing directory must fail without leaving anything.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/screen/framebuffer.hpp"
#include "platform/screen/snapshot.hpp"
#include "tests/support/pngread.hpp"
#include "tests/support/tempdir.hpp"
#include "tests/support/vgapalette.hpp"

namespace {

using testsupport::TempDir;

TEST(Snapshot, IsAnIndexedPngWhoseIndexIsTheColourNumber)
{
    platform::Framebuffer screen;
    // Sixteen bands of 40 columns put all sixteen colours in each row, and y shifts them: (80, 3)
    // gets 2 + 3 = 5.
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
    // Checked before the loop indexes the palette; a longer one is accepted.
    ASSERT_GE(image->palette.size(), 16u);
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(image->palette[static_cast<std::size_t>(c)], testsupport::vga_rgb(c)) << "palette entry " << c;
    for (std::size_t i = 0; i < screen.pixels.size(); ++i)
        ASSERT_EQ(image->index[i], screen.pixels[i]) << "pixel " << i;
}

TEST(Snapshot, PaletteIsTheStandardVgaOne)
{
    for (int i = 0; i < 16; ++i) {
        const auto& c = platform::vga_palette[static_cast<std::size_t>(i)];
        EXPECT_EQ((std::array<std::uint8_t, 3>{c.r, c.g, c.b}), testsupport::vga_rgb(i)) << "colour " << i;
    }
}

TEST(Snapshot, AFailedWriteLeavesNoFileAndSaysWhy)
{
    TempDir dir;
    // The parent directory is never made, so the final check also shows that write_png did not
    // create it.
    const auto path = dir.path() / "missing" / "screen.png";
    std::string error;
    EXPECT_FALSE(platform::write_png(path.string(), platform::Framebuffer{}, &error));
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

} // namespace
