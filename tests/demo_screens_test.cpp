#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen/framebuffer.hpp"
#include "tests/support/pngread.hpp"
#include "tests/support/program.hpp"
#include "tests/support/screencompare.hpp"
#include "tests/support/screenmodel.hpp"
#include "tests/support/tempdir.hpp"

namespace {

using platform::Framebuffer;
using testsupport::FontDrive;
using testsupport::Glyph;
using testsupport::narrow;
using testsupport::wide;

// The English line at x = 0, gap 0: one cell per character.
std::vector<Glyph> englishsample(int dots)
{
    const std::string line = "Institute of Varnholm at Elsbury-Quintvale";
    std::vector<Glyph> glyphs;
    for (std::size_t n = 0; n < line.size(); ++n)
        glyphs.push_back(narrow(static_cast<unsigned char>(line[n]), (dots == 24 ? 12 : 8) * static_cast<int>(n)));
    return glyphs;
}

// Screen n (1 to 4) as it should look: sixteen copies, copy i at (8i, 16i)
// in colour i, each over the ones before.
Framebuffer expected_screen(const FontDrive& fonts, int n)
{
    const int dots = n <= 2 ? 24 : 15;
    const std::vector<Glyph> line = n % 2 == 1 ? testsupport::big5sample_glyphs(dots, 0) : englishsample(dots);
    Framebuffer screen;
    for (int i = 0; i < 16; ++i) {
        std::vector<Glyph> copy = line;
        for (Glyph& g : copy)
            g.left += 8 * i;
        testsupport::paint_line(screen, fonts, dots, copy, 16 * i, static_cast<std::uint8_t>(i));
    }
    return screen;
}

// Runs `big5vga </dev/null` over a drive with these fonts and returns the
// four snapshots it saved.
std::vector<Framebuffer> run_demo(const testsupport::TempDir& drive)
{
    testsupport::TempDir snapshots;
    testsupport::RunOptions o;
    o.env["BIG5VGA_DRIVE_C"] = drive.str();
    o.env["BIG5VGA_SNAPSHOTS"] = snapshots.str();
    o.env["BIG5VGA_VIDEO"] = "headless";
    const testsupport::RunResult r = testsupport::run_program(testsupport::program_path("big5vga"), o);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::vector<Framebuffer> screens;
    for (int n = 1; n <= 4; ++n) {
        const std::string path = (snapshots.path() / ("screen-" + std::to_string(n) + ".png")).string();
        std::string why;
        const std::optional<Framebuffer> screen = testsupport::screen_from_png(path, &why);
        EXPECT_TRUE(screen.has_value()) << why;
        screens.push_back(screen.value_or(Framebuffer{}));
    }
    return screens;
}

// The snapshots of the real program, pixel for pixel, with fonts whose
// glyphs show every misplaced or misread pixel.
TEST(DemoScreens, TheFourSnapshotsShowTheCascades)
{
    struct Font {
        const char* name;
        testsupport::RecordBytes bytes;
    };
    const Font font_kinds[] = {
        {"distinct", testsupport::distinct_record_byte},
        {"random", testsupport::random_record_bytes(20240601)},
        {"sparse", testsupport::sparse_record_bytes(77)},
        {"solid", testsupport::solid_record_bytes()},
    };
    for (const Font& f : font_kinds) {
        SCOPED_TRACE(f.name);
        testsupport::TempDir drive;
        const FontDrive fonts(drive.path(), f.bytes);
        const std::vector<Framebuffer> screens = run_demo(drive);
        for (int n = 1; n <= 4; ++n)
            EXPECT_TRUE(testsupport::same_screen(screens[static_cast<std::size_t>(n - 1)], expected_screen(fonts, n),
                                                 std::string("demo-") + f.name + "-screen-" + std::to_string(n)));
    }
}

// With every bit set, the painted area of each screen is the cascade's
// extent: copy 0 is drawn in the background colour, so copy 1 at (8, 16)
// starts it and copy 15 at (120, 240) ends it.
TEST(DemoScreens, SolidGlyphsReachTheFurthestPixels)
{
    testsupport::TempDir drive;
    const FontDrive fonts(drive.path(), testsupport::solid_record_bytes());
    const std::vector<Framebuffer> screens = run_demo(drive);
    struct Extent {
        int right, bottom;
    };
    const Extent extents[] = {{546, 263}, {627, 263}, {414, 254}, {455, 254}};
    for (int n = 0; n < 4; ++n) {
        int left = 640, top = 480, right = -1, bottom = -1;
        for (int y = 0; y < platform::screen_height; ++y) {
            for (int x = 0; x < platform::screen_width; ++x) {
                if (screens[static_cast<std::size_t>(n)].at(x, y) == 0)
                    continue;
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
        EXPECT_EQ(left, 8) << "screen " << n + 1;
        EXPECT_EQ(top, 16) << "screen " << n + 1;
        EXPECT_EQ(right, extents[n].right) << "screen " << n + 1;
        EXPECT_EQ(bottom, extents[n].bottom) << "screen " << n + 1;
        // The last copy is on top: its far corner has colour 15.
        EXPECT_EQ(screens[static_cast<std::size_t>(n)].at(extents[n].right, extents[n].bottom), 15)
            << "screen " << n + 1;
    }
}

} // namespace
