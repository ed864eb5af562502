#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "font/fontfiles.hpp"
#include "platform/screen/framebuffer.hpp"
#include "platform/screen/graphics.hpp"
#include "render/writers.hpp"
#include "tests/support/drivec.hpp"
#include "tests/support/graphicsmode.hpp"
#include "tests/support/screencompare.hpp"
#include "tests/support/screenmodel.hpp"

namespace {

using platform::framebuffer;
using platform::Framebuffer;
using testsupport::FontDrive;
using testsupport::Glyph;
using testsupport::narrow;
using testsupport::wide;

using Writer = void (*)(const char*, std::int16_t, std::int16_t, std::int16_t, std::uint8_t);

// Graphics mode and a drive C: whose fonts are open while the test runs.
class Writers : public testsupport::GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        use_fonts(testsupport::distinct_record_byte);
    }
    void TearDown() override
    {
        close_fonts();
        GraphicsTest::TearDown();
    }

    void use_fonts(const testsupport::RecordBytes& bytes)
    {
        close_fonts();
        drive = std::make_unique<testsupport::DriveC>();
        fonts = std::make_unique<FontDrive>(drive->path(), bytes);
        openfont15("c:\\et3\\");
        openfont24("c:\\et3\\");
    }
    void close_fonts()
    {
        if (fonts) {
            closefont15();
            closefont24();
        }
        fonts.reset();
        drive.reset();
    }

    // Clears the screen, draws, and compares with the glyphs painted by the
    // model on a cleared screen.
    void check(Writer writer, const std::string& text, int x, int y, int gap, int colour, int dots,
               const std::vector<Glyph>& glyphs, const std::string& name)
    {
        cleardevice();
        writer(text.c_str(), static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
               static_cast<std::int16_t>(gap), static_cast<std::uint8_t>(colour));
        Framebuffer expected;
        testsupport::paint_line(expected, *fonts, dots, glyphs, y, static_cast<std::uint8_t>(colour));
        EXPECT_TRUE(testsupport::same_screen(framebuffer(), expected, name));
    }

    std::unique_ptr<testsupport::DriveC> drive; // replaced only after the old one goes
    std::unique_ptr<FontDrive> fonts;
};

using testsupport::big5sample;

TEST_F(Writers, TheSampleStringAtGapOneInBothSets)
{
    struct Font {
        const char* name;
        testsupport::RecordBytes bytes;
    };
    const Font font_kinds[] = {{"distinct", testsupport::distinct_record_byte},
                               {"random", testsupport::random_record_bytes(4)}};
    struct Place {
        const char* name;
        int x, y, colour;
    };
    const Place places[] = {{"corner", 0, 0, 15}, {"inside", 37, 211, 9}};
    const std::pair<Writer, int> sets[] = {{writetext24, 24}, {writetext15, 15}};
    for (const Font& f : font_kinds) {
        use_fonts(f.bytes);
        for (const Place& p : places)
            for (const auto& [writer, dots] : sets)
                check(writer, big5sample, p.x, p.y, 1, p.colour, dots, testsupport::big5sample_glyphs(dots, p.x),
                      "sample" + std::to_string(dots) + "-" + p.name + "-" + f.name);
    }
}

// The fourteen double-byte characters alone: both writers take the same
// pairs, but a mixed writer adds gap once per half-width cell.
TEST_F(Writers, DoubleByteCharactersAloneInBothWriters)
{
    const std::string text = big5sample.substr(5);
    ASSERT_EQ(text.size(), 28u);
    struct Case {
        const char* name;
        Writer writer;
        int dots, step;
    };
    const Case cases[] = {
        {"writetext24", writetext24, 24, 26},
        {"writewide24", writewide24, 24, 25},
        {"writetext15", writetext15, 15, 18},
        {"writewide15", writewide15, 15, 17},
    };
    for (const Case& c : cases) {
        std::vector<Glyph> glyphs;
        for (int i = 0; i < 14; ++i) {
            const auto at = static_cast<std::size_t>(2 * i);
            glyphs.push_back(
                wide(static_cast<unsigned char>(text[at]), static_cast<unsigned char>(text[at + 1]), c.step * i));
        }
        check(c.writer, text, 0, 50, 1, 11, c.dots, glyphs, c.name);
    }
}

// The mixed writers' single-byte and double-byte cases, each at one gap, in
// both sets: the glyphs with their left edges in the 24-dot and 15-dot set.
TEST_F(Writers, MixedWritersPlaceEachKindByTheGlyphBefore)
{
    struct Expect {
        bool wide;
        int lead, trail;
        int left24, left15;
    };
    struct Case {
        const char* name;
        std::string text;
        int x, gap;
        std::vector<Expect> glyphs;
    };
    const Case cases[] = {
        {"empty", "", 10, 1, {}},
        {"leadbeforespace", "\xA4 \xA4\xA4", 0, 1,
         {{false, 0xA4, 0, 0, 0}, {false, ' ', 0, 13, 9}, {true, 0xA4, 0xA4, 26, 18}}},
        {"leadatend", "AB\xA4", 5, 1, {{false, 'A', 0, 5, 5}, {false, 'B', 0, 18, 14}, {false, 0xA4, 0, 31, 23}}},
        {"leadbeforeletterpairs", "\xA4\x41Z", 0, 0, {{true, 0xA4, 0x41, 0, 0}, {false, 'Z', 0, 24, 16}}},
        {"leadbefore7f", "\xA4\x7F", 0, 2, {{false, 0xA4, 0, 0, 0}, {false, 0x7F, 0, 14, 10}}},
        {"widethennarrow", "\xA4\xA4x\xB0\x7D", 0, 3,
         {{true, 0xA4, 0xA4, 0, 0}, {false, 'x', 0, 30, 22}, {true, 0xB0, 0x7D, 45, 33}}},
        {"controlbytes", "a\nb\x01", 0, 0,
         {{false, 'a', 0, 0, 0}, {false, '\n', 0, 12, 8}, {false, 'b', 0, 24, 16}, {false, 0x01, 0, 36, 24}}},
        {"highbytes", "\xFF\x80\xA0\xFA\x40", 0, 1,
         {{false, 0xFF, 0, 0, 0},
          {false, 0x80, 0, 13, 9},
          {false, 0xA0, 0, 26, 18},
          {false, 0xFA, 0, 39, 27},
          {false, 0x40, 0, 52, 36}}},
        // Codes whose index lies in no file: a blank glyph that still
        // advances as a double-byte one.
        {"nowindow", "A\xA3\xC0\xC8\xD4" "B", 0, 1,
         {{false, 'A', 0, 0, 0}, {false, 'B', 0, 65, 45}}},
        // The first and last record of every double-byte file.
        {"fileends", "\xC6\xA1\xC8\xD3\xA1\x40\xA3\xBF\xA4\x40\xC6\x7E\xC9\x40\xF9\xFE", 0, 0,
         {{true, 0xC6, 0xA1, 0, 0},
          {true, 0xC8, 0xD3, 24, 16},
          {true, 0xA1, 0x40, 48, 32},
          {true, 0xA3, 0xBF, 72, 48},
          {true, 0xA4, 0x40, 96, 64},
          {true, 0xC6, 0x7E, 120, 80},
          {true, 0xC9, 0x40, 144, 96},
          {true, 0xF9, 0xFE, 168, 112}}},
        {"negativegap", "AB\xA4\xA4\xA4\xE5" "C", 0, -5,
         {{false, 'A', 0, 0, 0},
          {false, 'B', 0, 7, 3},
          {true, 0xA4, 0xA4, 14, 6},
          {true, 0xA4, 0xE5, 28, 12},
          {false, 'C', 0, 42, 18}}},
        // Left edges below 0: the strips that start off the screen are not
        // drawn, those that start on it are.
        {"offtheleft", "ABC\xA4\xA4", 0, -20,
         {{false, 'A', 0, 0, 0}, {false, 'B', 0, -8, -12}, {false, 'C', 0, -16, -24}, {true, 0xA4, 0xA4, -24, -36}}},
        {"pasttheright", "Institute of Varnholm at Elsbury-Quintvale", 150, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<Glyph> glyphs24, glyphs15;
        for (const Expect& e : c.glyphs) {
            glyphs24.push_back({e.wide, e.lead, e.trail, e.left24});
            glyphs15.push_back({e.wide, e.lead, e.trail, e.left15});
        }
        if (c.glyphs.empty()) {
            for (std::size_t n = 0; n < c.text.size(); ++n) {
                glyphs24.push_back(narrow(static_cast<unsigned char>(c.text[n]), c.x + 12 * static_cast<int>(n)));
                glyphs15.push_back(narrow(static_cast<unsigned char>(c.text[n]), c.x + 8 * static_cast<int>(n)));
            }
        }
        check(writetext24, c.text, c.x, 100, c.gap, 14, 24, glyphs24, std::string("text24-") + c.name);
        check(writetext15, c.text, c.x, 100, c.gap, 14, 15, glyphs15, std::string("text15-") + c.name);
    }
}

// Every two bytes are one double-byte glyph; pairs that are no Big5
// character, the last byte with the NUL among them, draw blank but advance.
TEST_F(Writers, DoubleByteOnlyWritersTakeBytesInPairs)
{
    struct Case {
        const char* name;
        std::string text;
        int gap;
        std::vector<Glyph> glyphs24, glyphs15;
    };
    const Case cases[] = {
        {"empty", "", 1, {}, {}},
        {"singlebytepairs", "AB\xA4\xA4" "CD\xA1\x49", 1, {wide(0xA4, 0xA4, 25), wide(0xA1, 0x49, 75)},
         {wide(0xA4, 0xA4, 17), wide(0xA1, 0x49, 51)}},
        {"oddlength", "\xA4\xA4\xB0\x7D\xA4", 0, {wide(0xA4, 0xA4, 0), wide(0xB0, 0x7D, 24)},
         {wide(0xA4, 0xA4, 0), wide(0xB0, 0x7D, 16)}},
        // Pairs are taken from the start, not found: the byte after a lone
        // letter starts no character.
        {"misaligned", "A\xA4\xA4\xA4\xA4", 0, {wide(0xA4, 0xA4, 24)}, {wide(0xA4, 0xA4, 16)}},
        {"nowindow", "\xA3\xC0\xC8\xD4\xA4\xA4", 2, {wide(0xA4, 0xA4, 52)}, {wide(0xA4, 0xA4, 36)}},
        {"negativegap", "\xA4\xA4\xA4\xE5\xA6\x72", -5,
         {wide(0xA4, 0xA4, 0), wide(0xA4, 0xE5, 19), wide(0xA6, 0x72, 38)},
         {wide(0xA4, 0xA4, 0), wide(0xA4, 0xE5, 11), wide(0xA6, 0x72, 22)}},
        // The longest length a 16-bit count holds, and odd: the last step
        // lands one past it and the walk ends there. Every pair after the
        // first is no character, so only the first glyph shows.
        {"longest", std::string("\xA4\xA4") + std::string(32765, 'A'), 0, {wide(0xA4, 0xA4, 0)}, {wide(0xA4, 0xA4, 0)}},
    };
    for (const Case& c : cases) {
        check(writewide24, c.text, 0, 300, c.gap, 13, 24, c.glyphs24, std::string("wide24-") + c.name);
        check(writewide15, c.text, 0, 300, c.gap, 13, 15, c.glyphs15, std::string("wide15-") + c.name);
    }
}

// Glyphs drawn over a screen that is not blank: clear pixels keep what was
// there, and at gap 0 a 24-dot single-byte glyph's columns 12 to 15 fall on
// the next glyph's cell, which is drawn over them.
TEST_F(Writers, GlyphsAreTransparentAndLaterOnesCoverEarlierOnes)
{
    use_fonts(testsupport::random_record_bytes(9));
    const std::string text = "WM\xA4\xA4i";
    cleardevice();
    std::mt19937 random(3);
    Framebuffer expected;
    for (int y = 60; y < 120; ++y)
        for (int x = 0; x < 200; ++x)
            framebuffer().at(x, y) = expected.at(x, y) = static_cast<std::uint8_t>(random() & 15);
    writetext24(text.c_str(), 3, 70, 0, 4);
    writetext15(text.c_str(), 3, 90, -2, 12);
    testsupport::paint_line(expected, *fonts, 24,
                            {narrow('W', 3), narrow('M', 15), wide(0xA4, 0xA4, 27), narrow('i', 51)}, 70, 4);
    testsupport::paint_line(expected, *fonts, 15,
                            {narrow('W', 3), narrow('M', 9), wide(0xA4, 0xA4, 15), narrow('i', 27)}, 90, 12);
    EXPECT_TRUE(testsupport::same_screen(framebuffer(), expected, "writers-transparent"));
}

// A font file shorter than a record gives zeros for the missing bytes.
TEST_F(Writers, AShortFileGivesBlankRowsWhereItEnds)
{
    // 'A' is record 65 of ASCFONT.24 (48 bytes a record): keep its first
    // five rows.
    fonts->truncate("ASCFONT.24", 65 * 48 + 10);
    closefont15();
    closefont24();
    openfont15("c:\\et3\\");
    openfont24("c:\\et3\\");
    check(writetext24, "BA", 0, 0, 0, 10, 24, {narrow('B', 0), narrow('A', 12)}, "writers-short");
}

// The glyph painters on their own: strip k of a strip-major glyph goes to
// x + 8k, whatever x is.
TEST_F(Writers, PaintersLayStripsLeftToRight)
{
    struct Case {
        const char* name;
        void (*painter)(const std::uint8_t*, std::int16_t, std::int16_t, std::uint8_t);
        int strips, rows;
    };
    const Case cases[] = {
        {"putwide24", putwide24, 3, 24},
        {"putnarrow24", putnarrow24, 2, 24},
        {"putwide15", putwide15, 2, 15},
        {"putnarrow15", putnarrow15, 1, 15},
    };
    std::mt19937 random(5);
    for (const Case& c : cases) {
        // Exactly the glyph's size, so that a read past it is caught.
        std::vector<std::uint8_t> glyph(static_cast<std::size_t>(c.strips * c.rows));
        for (auto& b : glyph)
            b = static_cast<std::uint8_t>(random() | 0x81);
        cleardevice();
        c.painter(glyph.data(), 13, 460, 6);
        Framebuffer expected;
        for (int k = 0; k < c.strips; ++k)
            for (int r = 0; r < c.rows && 460 + r < 480; ++r)
                for (int b = 0; b < 8; ++b)
                    if (glyph[static_cast<std::size_t>(k * c.rows + r)] & (0x80 >> b))
                        expected.at(13 + 8 * k + b, 460 + r) = 6;
        EXPECT_TRUE(testsupport::same_screen(framebuffer(), expected, c.name));
    }
}

} // namespace
