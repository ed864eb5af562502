#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "font/fontfiles.hpp"
#include "platform/framebuffer.hpp"
#include "platform/graphics.hpp"
#include "tests/support/drivec.hpp"
#include "tests/support/fontfixture.hpp"
#include "tests/support/graphicsmode.hpp"
#include "tests/support/pngread.hpp"
#include "tests/support/program.hpp"
#include "tests/support/screencompare.hpp"
#include "tests/support/screenmodel.hpp"
#include "tests/support/tempdir.hpp"
#include "tests/support/vgapalette.hpp"
#include "tools/type/ansi.hpp"
#include "tools/type/options.hpp"

namespace {

using platform::Framebuffer;
using testsupport::FontDrive;

// ---- The model: a screen described cell by cell as a person reads it,
// then painted pixel by pixel from the font files' bytes. ----

// Colours by what they look like on the VGA screen.
constexpr std::uint32_t black = 0x000000, blue = 0x0000AA, green = 0x00AA00, cyan = 0x00AAAA, red = 0xAA0000,
                        magenta = 0xAA00AA, brown = 0xAA5500, grey = 0xAAAAAA, dark_grey = 0x555555,
                        light_blue = 0x5555FF, light_green = 0x55FF55, light_cyan = 0x55FFFF, light_red = 0xFF5555,
                        pink = 0xFF55FF, yellow = 0xFFFF55, white = 0xFFFFFF;

std::uint8_t colour_number(std::uint32_t rgb)
{
    for (std::size_t n = 0; n < testsupport::vga_colours.size(); ++n)
        if (testsupport::vga_colours[n] == rgb)
            return static_cast<std::uint8_t>(n);
    ADD_FAILURE() << "no VGA colour " << std::hex << rgb;
    return 0;
}

struct Look {
    std::uint32_t foreground, background;
};
constexpr Look plain{grey, black};

bool is_lead(unsigned b) { return b >= 0xA1 && b <= 0xF9; }
bool is_trail(unsigned b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE); }

struct ModelCell {
    enum Kind { blank, narrow, left, right } kind = blank;
    unsigned lead = 0, trail = 0;
    std::uint32_t foreground = grey, background = black;
};

// One screen's cells: 80x24 cells of 8x16 pixels at 15 dots, 53x20 of
// 12x24 at 24 dots.
struct Want {
    explicit Want(int dots_)
        : dots(dots_), width(dots == 24 ? 12 : 8), height(dots == 24 ? 24 : 16), columns(dots == 24 ? 53 : 80),
          rows(dots == 24 ? 20 : 24), cells(static_cast<std::size_t>(columns * rows))
    {
    }
    ModelCell& at(int row, int column) { return cells.at(static_cast<std::size_t>(row * columns + column)); }

    // Characters from (row, column) on, a Big5 pair over two cells.
    void put(int row, int column, const std::string& text, Look look)
    {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto b = static_cast<unsigned char>(text[i]);
            const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0u;
            if (is_lead(b) && is_trail(next)) {
                half(row, column++, b, next, ModelCell::left, look);
                half(row, column++, b, next, ModelCell::right, look);
                ++i;
            } else {
                at(row, column++) = {ModelCell::narrow, b, 0, look.foreground, look.background};
            }
        }
    }
    void half(int row, int column, unsigned lead, unsigned trail, ModelCell::Kind kind, Look look)
    {
        at(row, column) = {kind, lead, trail, look.foreground, look.background};
    }
    // Blank cells from (row, first) to (row, last) in background.
    void blank(int row, int first, int last, std::uint32_t background)
    {
        for (int c = first; c <= last; ++c)
            at(row, c) = {ModelCell::blank, 0, 0, grey, background};
    }
    void blank_rows(int first, int last, std::uint32_t background)
    {
        for (int r = first; r <= last; ++r)
            blank(r, 0, columns - 1, background);
    }

    int dots, width, height, columns, rows;
    std::vector<ModelCell> cells;
};

// Pixel columns first to last of a glyph record (row-major, as the file
// holds it) with its left edge at x; pixels off the screen are left out.
void paint_columns(Framebuffer& screen, const testsupport::FontFileInfo& file, const std::string& bytes, int record,
                   int x, int y, int first, int last, std::uint8_t colour)
{
    const int rowbytes = file.width / 8;
    for (int r = 0; r < file.height; ++r)
        for (int c = first; c <= last; ++c) {
            const auto at = static_cast<std::size_t>(record * file.record_bytes() + r * rowbytes + c / 8);
            const unsigned byte = at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0u;
            if ((byte & (0x80u >> (c % 8))) && x + c < platform::screen_width)
                screen.at(x + c, y + r) = colour;
        }
}

// Left to right, top to bottom, each cell's background and then its glyph
// (a 24-dot single-byte glyph reaching 4 columns into the next cell,
// whose background covers them).
Framebuffer model_screen(const FontDrive& fonts, const Want& want)
{
    Framebuffer screen;
    const std::string suffix = want.dots == 24 ? ".24" : ".15";
    for (int row = 0; row < want.rows; ++row)
        for (int column = 0; column < want.columns; ++column) {
            const ModelCell& cell = want.cells[static_cast<std::size_t>(row * want.columns + column)];
            const int x = column * want.width, y = row * want.height;
            for (int dy = 0; dy < want.height; ++dy)
                for (int dx = 0; dx < want.width; ++dx)
                    screen.at(x + dx, y + dy) = colour_number(cell.background);
            const std::uint8_t ink = colour_number(cell.foreground);
            if (cell.kind == ModelCell::narrow) {
                const std::string name = "ASCFONT" + suffix;
                const auto& file = testsupport::font_file(name);
                paint_columns(screen, file, fonts.bytes(name.c_str()), static_cast<int>(cell.lead), x, y, 0,
                              file.width - 1, ink);
            } else if (cell.kind != ModelCell::blank) {
                const auto place = testsupport::big5record(static_cast<int>(cell.lead), static_cast<int>(cell.trail));
                if (!place)
                    continue;
                const std::string name = place->stem + suffix;
                const auto& file = testsupport::font_file(name);
                const bool left = cell.kind == ModelCell::left;
                paint_columns(screen, file, fonts.bytes(name.c_str()), place->record, left ? x : x - want.width, y,
                              left ? 0 : want.width, left ? want.width - 1 : 2 * want.width - 1, ink);
            }
        }
    return screen;
}

// ---- Drawing in this process ----

struct Drawn {
    std::vector<Framebuffer> pages;
    typetool::Loss cut, skipped;
};

class Ansi : public testsupport::GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        drive = std::make_unique<testsupport::DriveC>();
        fonts = std::make_unique<FontDrive>(drive->path(), testsupport::random_record_bytes(17));
        openfont15("c:\\et3\\");
        openfont24("c:\\et3\\");
    }
    void TearDown() override
    {
        closefont15();
        closefont24();
        GraphicsTest::TearDown();
    }

    static Drawn draw(const std::string& text, int dots)
    {
        Drawn drawn;
        typetool::AnsiScreen screen(typetool::ansi_grid(dots), 8, [&](const typetool::AnsiPage& page) {
            cleardevice();
            typetool::paint_ansi_page(page, dots);
            drawn.pages.push_back(platform::framebuffer());
            return true;
        });
        EXPECT_TRUE(screen.feed(text));
        EXPECT_TRUE(screen.finish());
        drawn.cut = screen.cut();
        drawn.skipped = screen.skipped();
        return drawn;
    }

    // Draws text and compares its one page with the model of want.
    void check(const std::string& text, const Want& want, const std::string& name, std::size_t cut = 0,
               std::size_t skipped = 0)
    {
        SCOPED_TRACE(name);
        const Drawn drawn = draw(text, want.dots);
        ASSERT_EQ(drawn.pages.size(), 1u);
        EXPECT_TRUE(testsupport::same_screen(drawn.pages[0], model_screen(*fonts, want), name));
        EXPECT_EQ(drawn.cut.count, cut);
        EXPECT_EQ(drawn.skipped.count, skipped);
    }

    std::unique_ptr<testsupport::DriveC> drive;
    std::unique_ptr<FontDrive> fonts;
};

const std::string esc = "\x1b[";
const std::string zhong = "\xA4\xA4"; // 中
const std::string wen = "\xA4\xE5";   // 文

TEST_F(Ansi, SgrCodesColourForegroundAndBackground)
{
    struct Case {
        std::string sgr;
        Look look;
    };
    const std::vector<Case> cases = {
        {"", plain},
        {"0", plain},
        {"30;47", {black, grey}},
        {"31", {red, black}},
        {"32;41", {green, red}},
        {"33", {brown, black}},
        {"34;43", {blue, brown}},
        {"35;46", {magenta, cyan}},
        {"36;44", {cyan, blue}},
        {"37;45", {grey, magenta}},
        {"1", {white, black}},
        {"1;30", {dark_grey, black}},
        {"1;31", {light_red, black}},
        {"1;32", {light_green, black}},
        {"1;33;44", {yellow, blue}},
        {"1;34", {light_blue, black}},
        {"1;35", {pink, black}},
        {"1;36;42", {light_cyan, green}},
        {"1;22;32", {green, black}},
        {"5;31", {red, black}},
        {"6;1;34", {light_blue, black}},
        {"31;42;39", {grey, green}},
        {"31;42;49", {red, black}},
        {"1;31;0;32", {green, black}},
    };
    for (const int dots : {15, 24}) {
        Want want(dots);
        std::string text;
        for (std::size_t i = 0; i < cases.size() && static_cast<int>(i) < want.rows; ++i) {
            text += esc + "0m" + esc + cases[i].sgr + "mA" + zhong + "\n";
            want.put(static_cast<int>(i), 0, "A" + zhong, cases[i].look);
        }
        check(text, want, "colours-" + std::to_string(dots));
    }
}

TEST_F(Ansi, ReverseSwapsTheColoursAndBoldStaysWithTheForeground)
{
    struct Case {
        std::string sgr;
        Look look;
    };
    const std::vector<Case> cases = {
        {"7", {black, grey}},
        {"31;7", {black, red}},
        {"34;43;7", {brown, blue}},
        {"1;7", {dark_grey, grey}},
        {"1;32;45;7", {pink, green}},
        {"7;27;35", {magenta, black}},
        {"7;33;40", {black, brown}},
    };
    Want want(15);
    std::string text;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        text += esc + "m" + esc + cases[i].sgr + "mB" + wen + "\n";
        want.put(static_cast<int>(i), 0, "B" + wen, cases[i].look);
    }
    // Colours carry over from line to line until changed.
    text += esc + "0;36mx\ny";
    want.put(static_cast<int>(cases.size()), 0, "x", {cyan, black});
    want.put(static_cast<int>(cases.size()) + 1, 0, "y", {cyan, black});
    check(text, want, "reverse");
}

TEST_F(Ansi, ErasesFillInTheCurrentBackground)
{
    struct Case {
        const char* name;
        std::string text;
        std::function<void(Want&)> want;
    };
    const std::vector<Case> cases = {
        {"to-end-of-line", "ABCDE" + esc + "3D" + esc + "44m" + esc + "K",
         [](Want& w) {
             w.put(0, 0, "AB", plain);
             w.blank(0, 2, w.columns - 1, blue);
         }},
        {"from-line-start", "ABCDE" + esc + "2D" + esc + "42m" + esc + "1K",
         [](Want& w) {
             w.blank(0, 0, 3, green);
             w.put(0, 4, "E", plain);
         }},
        {"whole-line-cursor-stays", "ABC\nDEF" + esc + "41m" + esc + "2KZ",
         [](Want& w) {
             w.put(0, 0, "ABC", plain);
             w.blank(1, 0, w.columns - 1, red);
             w.put(1, 3, "Z", {grey, red});
         }},
        {"to-end-of-screen", "AB\nCDEF" + esc + "2D" + esc + "46m" + esc + "J",
         [](Want& w) {
             w.put(0, 0, "AB", plain);
             w.put(1, 0, "CD", plain);
             w.blank(1, 2, w.columns - 1, cyan);
             w.blank_rows(2, w.rows - 1, cyan);
         }},
        {"to-end-of-screen-explicit", "AB\nCDEF" + esc + "2D" + esc + "46m" + esc + "0J",
         [](Want& w) {
             w.put(0, 0, "AB", plain);
             w.put(1, 0, "CD", plain);
             w.blank(1, 2, w.columns - 1, cyan);
             w.blank_rows(2, w.rows - 1, cyan);
         }},
        {"from-screen-start", "AB\nCDEF" + esc + "2D" + esc + "45m" + esc + "1J",
         [](Want& w) {
             w.blank_rows(0, 0, magenta);
             w.blank(1, 0, 2, magenta);
             w.put(1, 3, "F", plain);
         }},
        {"whole-screen-homes-the-cursor", "AB\nCD" + esc + "43m" + esc + "2JX",
         [](Want& w) {
             w.blank_rows(0, w.rows - 1, brown);
             w.put(0, 0, "X", {grey, brown});
         }},
        {"reverse-erases-in-the-foreground", esc + "31;7m" + esc + "K",
         [](Want& w) { w.blank(0, 0, w.columns - 1, red); }},
        {"erase-cuts-a-character-in-half", zhong + wen + esc + "3D" + esc + "44m" + esc + "K",
         [](Want& w) {
             w.half(0, 0, 0xA4, 0xA4, ModelCell::left, plain);
             w.blank(0, 1, w.columns - 1, blue);
         }},
    };
    for (const int dots : {15, 24})
        for (const Case& c : cases) {
            Want want(dots);
            c.want(want);
            check(c.text, want, std::string("erase-") + c.name + "-" + std::to_string(dots));
        }
}

TEST_F(Ansi, CursorMovesPlaceTheNextCharacter)
{
    struct Case {
        const char* name;
        std::string text;
        std::function<void(Want&)> want;
    };
    const std::vector<Case> cases = {
        {"forward", "A" + esc + "5CB" + esc + "CC" + esc + "0CD",
         [](Want& w) {
             w.put(0, 0, "A", plain);
             w.put(0, 6, "B", plain);
             w.put(0, 8, "C", plain);
             w.put(0, 10, "D", plain);
         }},
        {"back", "ABCD" + esc + "2DX" + esc + "9DY" + esc + "DZ",
         [](Want& w) { w.put(0, 0, "ZBXD", plain); }},
        {"back-into-a-character", zhong + esc + "DX",
         [](Want& w) {
             w.half(0, 0, 0xA4, 0xA4, ModelCell::left, plain);
             w.put(0, 1, "X", plain);
         }},
        {"position", esc + "3;10HQ" + esc + "HR" + esc + "5HS" + esc + ";4HT" + esc + "2;0HU",
         [](Want& w) {
             w.put(2, 9, "Q", plain);
             w.put(0, 0, "R", plain);
             w.put(4, 0, "S", plain);
             w.put(0, 3, "T", plain);
             w.put(1, 0, "U", plain);
         }},
        {"position-stops-at-the-grid", esc + "999;999HQ",
         [](Want& w) { w.put(w.rows - 1, w.columns - 1, "Q", plain); }},
        {"forward-stops-at-the-last-column", esc + "300CZ",
         [](Want& w) { w.put(0, w.columns - 1, "Z", plain); }},
        {"carriage-return", "ABC\rX", [](Want& w) { w.put(0, 0, "XBC", plain); }},
        {"line-feed-starts-at-the-first-column", "AB\nC\r\nD",
         [](Want& w) {
             w.put(0, 0, "AB", plain);
             w.put(1, 0, "C", plain);
             w.put(2, 0, "D", plain);
         }},
        {"tab", "A\tB\t\tC",
         [](Want& w) {
             w.put(0, 0, "A", plain);
             w.put(0, 8, "B", plain);
             w.put(0, 24, "C", plain);
         }},
        // A lead byte that a move parts from the next byte is a character
        // of its own.
        {"lead-byte-alone", "\xA4" + esc + "5C\xA4\xE5\xA4",
         [](Want& w) {
             w.put(0, 0, "\xA4", plain);
             w.put(0, 6, wen + "\xA4", plain);
         }},
        {"lead-byte-before-a-space", "\xA4" + esc + "31m \xA4",
         [](Want& w) {
             w.put(0, 0, "\xA4", plain);
             w.put(0, 1, " \xA4", {red, black});
         }},
    };
    for (const int dots : {15, 24})
        for (const Case& c : cases) {
            Want want(dots);
            c.want(want);
            check(c.text, want, std::string("cursor-") + c.name + "-" + std::to_string(dots));
        }
}

TEST_F(Ansi, TwoColourCharactersColourTheirHalvesApart)
{
    struct Case {
        const char* name;
        std::string text;
        Look left, right;
    };
    const std::vector<Case> cases = {
        {"foreground", esc + "31m\xA4" + esc + "32m\xA4", {red, black}, {green, black}},
        {"background", esc + "44m\xA4" + esc + "1;33;41m\xA4", {grey, blue}, {yellow, red}},
        {"reverse", esc + "36m\xA4" + esc + "7m\xA4", {cyan, black}, {black, cyan}},
        {"unchanged", esc + "32m\xA4" + esc + "32m\xA4", {green, black}, {green, black}},
        {"skipped-sequence-between", esc + "35m\xA4" + esc + "s\xA4", {magenta, black}, {magenta, black}},
    };
    for (const int dots : {15, 24})
        for (const Case& c : cases) {
            Want want(dots);
            // Put between others, so that a half painted too wide shows.
            const std::string text = esc + "1;37;44mX" + esc + "0m" + c.text + esc + "0;1;37;44mX";
            want.put(0, 0, "X", {white, blue});
            want.half(0, 1, 0xA4, 0xA4, ModelCell::left, c.left);
            want.half(0, 2, 0xA4, 0xA4, ModelCell::right, c.right);
            want.put(0, 3, "X", {white, blue});
            check(text, want, std::string("two-colour-") + c.name + "-" + std::to_string(dots), 0,
                  std::string(c.name) == "skipped-sequence-between" ? 1 : 0);
        }
}

TEST_F(Ansi, LinesWiderThanTheGridAreCutAndCountedOncePerLine)
{
    for (const int dots : {15, 24}) {
        SCOPED_TRACE(dots);
        Want want(dots);
        const int columns = want.columns;
        std::string line;
        for (int i = 0; i < columns + 10; ++i)
            line += static_cast<char>('a' + i % 26);
        // A double-byte character in the last column keeps its left half.
        const std::string last = esc + std::to_string(columns - 1) + "C" + esc + "35m" + zhong + "Q";
        const std::string text = "fits\n" + line + "\n" + last + "\n" + line.substr(0, static_cast<std::size_t>(columns));
        want.put(0, 0, "fits", plain);
        want.put(1, 0, line.substr(0, static_cast<std::size_t>(columns)), plain);
        want.half(2, columns - 1, 0xA4, 0xA4, ModelCell::left, {magenta, black});
        want.put(3, 0, line.substr(0, static_cast<std::size_t>(columns)), {magenta, black});
        check(text, want, "cut-" + std::to_string(dots), 2);
        const Drawn drawn = draw(text, dots);
        EXPECT_EQ(drawn.cut.line, 2u);
        EXPECT_EQ(drawn.cut.column, static_cast<std::size_t>(columns) + 1);
    }
}

TEST_F(Ansi, OtherSequencesAreSkippedWholeAndCounted)
{
    // Private modes, save and restore, moves up and down, ESC with one
    // byte or an intermediate, extended colours, an unknown SGR code beside
    // known ones, an erase kind and a sequence cut short by a line's end.
    const std::string text = "A" + esc + "?25lB" + esc + "sC" + esc + "5AD\x1b" "cE\x1b(BF" + esc + "38;5;31mG" +
                             esc + "4;31mH" + esc + "3KI" + esc + "12\nJ";
    for (const int dots : {15, 24}) {
        Want want(dots);
        want.put(0, 0, "ABCDEFG", plain);
        want.put(0, 7, "HI", {red, black});
        want.put(1, 0, "J", {red, black});
        check(text, want, "skipped-" + std::to_string(dots), 0, 9);
        const Drawn drawn = draw(text, dots);
        EXPECT_EQ(drawn.skipped.line, 1u);
        EXPECT_EQ(drawn.skipped.column, 2u);
    }
}

TEST_F(Ansi, TheEndOfFileMarkEndsTheText)
{
    Want want(15);
    want.put(0, 0, "art", plain);
    check("art\x1a" "SAUCE00 " + esc + "31mnot drawn", want, "end-of-file");
}

TEST_F(Ansi, RowsPastTheGridMakeFurtherPages)
{
    for (const int dots : {15, 24}) {
        SCOPED_TRACE(dots);
        const Want shape(dots);
        std::string full, more;
        Want first(dots), second(dots);
        for (int r = 0; r < shape.rows; ++r) {
            const std::string line = "line" + std::to_string(r + 1);
            full += line + "\n";
            first.put(r, 0, line, plain);
        }
        // The line feed that ends the last row makes no empty page.
        Drawn drawn = draw(full, dots);
        ASSERT_EQ(drawn.pages.size(), 1u);
        EXPECT_TRUE(testsupport::same_screen(drawn.pages[0], model_screen(*fonts, first), "pages-one"));

        // Moves address the page the cursor is on; a page skipped whole is
        // blank; the colours in force carry over.
        more = full + esc + "33m" + esc + "2;2HZ" + std::string(static_cast<std::size_t>(2 * shape.rows), '\n') + "W";
        second.put(1, 1, "Z", {brown, black});
        Want fourth(dots);
        fourth.put(1, 0, "W", {brown, black});
        drawn = draw(more, dots);
        ASSERT_EQ(drawn.pages.size(), 4u);
        EXPECT_TRUE(testsupport::same_screen(drawn.pages[0], model_screen(*fonts, first), "pages-first"));
        EXPECT_TRUE(testsupport::same_screen(drawn.pages[1], model_screen(*fonts, second), "pages-second"));
        EXPECT_TRUE(testsupport::same_screen(drawn.pages[2], model_screen(*fonts, Want(dots)), "pages-blank"));
        EXPECT_TRUE(testsupport::same_screen(drawn.pages[3], model_screen(*fonts, fourth), "pages-fourth"));

        drawn = draw("", dots);
        ASSERT_EQ(drawn.pages.size(), 1u);
        EXPECT_TRUE(testsupport::same_screen(drawn.pages[0], Framebuffer{}, "pages-empty"));
    }
}

TEST_F(Ansi, TheSingleByteGlyphsSpillIsCoveredByTheNextCellAt24Dots)
{
    // Glyphs 16 wide in 12-wide cells: each next cell's background covers
    // the last 4 columns, on screen only the last cell's spill is left.
    Want want(24);
    std::string text = esc + "1;33;41m" + "MW" + esc + "0m" + " " + esc + "44mZ" + esc + "0m";
    want.put(0, 0, "MW", {yellow, red});
    want.put(0, 2, " ", plain);
    want.put(0, 3, "Z", {grey, blue});
    text += esc + "52C" + esc + "32mE";
    want.put(0, 52, "E", {green, black});
    check(text, want, "spill-24");
}

// ---- The options ----

TEST(AnsiOptions, AnsiPicksThe15DotSetAndBig5UnlessTold)
{
    struct Case {
        std::vector<std::string> args;
        bool ansi;
        int dots;
        typetool::Encoding from;
    };
    const std::vector<Case> cases = {
        {{"--ansi"}, true, 15, typetool::Encoding::big5},
        {{"--dots", "24", "--ansi"}, true, 24, typetool::Encoding::big5},
        {{"--ansi", "--dots=15", "--from", "utf-8"}, true, 15, typetool::Encoding::utf8},
        {{"--from", "big5", "--ansi", "art.ans"}, true, 15, typetool::Encoding::big5},
        {{"--dots", "15"}, false, 15, typetool::Encoding::automatic},
        {{}, false, 24, typetool::Encoding::automatic},
    };
    for (const Case& c : cases) {
        typetool::Options options;
        std::string error;
        ASSERT_TRUE(typetool::parse_options(c.args, &options, &error)) << error;
        EXPECT_EQ(options.ansi, c.ansi);
        EXPECT_EQ(options.dots, c.dots);
        EXPECT_EQ(options.from, c.from);
    }
}

TEST(AnsiOptions, WhatPlacesOrColoursTextIsRefusedUnderAnsi)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--ansi", "--writer", "wide"},
             {"--x", "3", "--ansi"},
             {"--ansi", "--y=10"},
             {"--ansi", "--gap", "1"},
             {"--ansi", "--leading", "2"},
             {"--colour", "4", "--ansi"},
             {"--ansi", "--from", "auto"},
         }) {
        typetool::Options options;
        std::string error;
        EXPECT_FALSE(typetool::parse_options(args, &options, &error)) << args[1];
        EXPECT_NE(error.find("--ansi"), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// ---- The real program ----

namespace fs = std::filesystem;

class AnsiProgram : public ::testing::Test {
protected:
    testsupport::RunResult run(const std::vector<std::string>& args, const std::string& input = "") const
    {
        testsupport::RunOptions o;
        o.args = args;
        o.args.insert(o.args.begin(), {"--ansi", "-o", (out.path() / "art.png").string()});
        o.env["BIG5VGA_DRIVE_C"] = drive.str();
        o.input = input;
        return testsupport::run_program(testsupport::program_path("big5vga-type"), o);
    }
    std::vector<std::string> written() const { return testsupport::file_names(out.path()); }
    void expect_screen(const std::string& file, const Want& want, const std::string& name) const
    {
        const std::optional<Framebuffer> actual = testsupport::screen_from_png((out.path() / file).string());
        ASSERT_TRUE(actual) << file;
        EXPECT_TRUE(testsupport::same_screen(*actual, model_screen(fonts, want), name));
    }

    testsupport::TempDir drive;
    testsupport::TempDir out;
    const FontDrive fonts{drive.path(), testsupport::random_record_bytes(23)};
};

// A few lines of art: box drawing, colours, two-colour characters.
std::string sample_art()
{
    return esc + "1;37;44m\xA2\x7A\xA2\x77\xA2\x77\xA2\x7B" + esc + "0m\r\n" + // ┌──┐ (Big5 A27A A277 A27B)
           esc + "33;41m\xA4" + esc + "32;44m\xA4" + esc + "0;31m\xA4" + esc + "1;36m\xE5" + esc + "0m ok\r\n";
}

Want sample_want(int dots)
{
    Want w(dots);
    w.put(0, 0, "\xA2\x7A\xA2\x77\xA2\x77\xA2\x7B", {white, blue});
    w.half(1, 0, 0xA4, 0xA4, ModelCell::left, {brown, red});
    w.half(1, 1, 0xA4, 0xA4, ModelCell::right, {green, blue});
    w.half(1, 2, 0xA4, 0xE5, ModelCell::left, {red, black});
    w.half(1, 3, 0xA4, 0xE5, ModelCell::right, {light_cyan, black});
    w.put(1, 4, " ok", plain);
    return w;
}

TEST_F(AnsiProgram, DrawsArtAtBothSizesAsTheModelHasIt)
{
    for (const int dots : {15, 24}) {
        SCOPED_TRACE(dots);
        std::vector<std::string> args;
        if (dots == 24)
            args = {"--dots", "24"};
        const testsupport::RunResult r = run(args, sample_art());
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(written(), std::vector<std::string>{"art.png"});
        expect_screen("art.png", sample_want(dots), "program-art-" + std::to_string(dots));
    }
}

TEST_F(AnsiProgram, LongArtMakesNumberedScreensAndNotesSayWhatWasLost)
{
    std::string text;
    Want first(15), second(15);
    for (int r = 0; r < 30; ++r) {
        const std::string line = "row" + std::to_string(r + 1);
        text += line + (r == 3 ? std::string(90, '-') : "") + (r == 5 ? esc + "?25l" : "") + "\r\n";
        Want& page = r < 24 ? first : second;
        page.put(r % 24, 0, line, plain);
        if (r == 3)
            page.put(3, static_cast<int>(line.size()), std::string(80 - line.size(), '-'), plain);
    }
    const testsupport::RunResult r = run({}, text);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(written(), (std::vector<std::string>{"art-1.png", "art-2.png"}));
    expect_screen("art-1.png", first, "program-pages-1");
    expect_screen("art-2.png", second, "program-pages-2");
    EXPECT_NE(r.err.find("1 line wider than the grid, cut at its right edge, the first at line 4, column 81"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("1 escape sequence not understood, skipped, the first at line 6, column 5"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("art-1.png"), std::string::npos) << r.err;

    const testsupport::RunResult quiet = run({"--quiet"}, text);
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
}

TEST_F(AnsiProgram, Utf8InputIsConvertedWithItsEscapesKept)
{
    // 中 and 文 in UTF-8, a colour change between them; ✐ has no Big5 form.
    const std::string utf8 = "\xEF\xBB\xBF" + esc + "31m\xE4\xB8\xAD" + esc + "32m\xE6\x96\x87\xE2\x9C\x90";
    Want want(15);
    want.put(0, 0, zhong, {red, black});
    want.put(0, 2, wen + "?", {green, black});
    const testsupport::RunResult r = run({"--from", "utf-8"}, utf8);
    ASSERT_EQ(r.status, 0) << r.err;
    expect_screen("art.png", want, "program-utf8");
    EXPECT_NE(r.err.find("1 character that Big5 lacks drawn as ?, the first at line 1, column 13"), std::string::npos)
        << r.err;

    // A character across the first read's end: the file is read 64 KiB at
    // a time, and carriage returns keep the cursor where it is.
    const fs::path file = out.path() / "long.txt";
    testsupport::write_file(file, std::string(65535, '\r') + "\xE4\xB8\xAD");
    Want at_start(15);
    at_start.put(0, 0, zhong, plain);
    const testsupport::RunResult split = run({"--from", "utf-8", file.string()});
    ASSERT_EQ(split.status, 0) << split.err;
    fs::remove(file);
    expect_screen("art.png", at_start, "program-utf8-split");

    fs::remove(out.path() / "art.png");
    const testsupport::RunResult bad = run({"--from", "utf-8"}, "ok\n" + esc + "1m\xE4\xB8");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("line 2 is not valid UTF-8 (byte 5)"), std::string::npos) << bad.err;
    EXPECT_EQ(written(), std::vector<std::string>{});
}

TEST_F(AnsiProgram, Big5ThatLooksLikeUtf8StaysBig5AndTheEndOfFileMarkEndsIt)
{
    // C4 A4 is also UTF-8 for U+0124; a record with NULs follows the mark.
    const std::string text = "\xC4\xA4" + std::string("\x1a") + "SAUCE00" + std::string(20, '\0') + "\n\xFF";
    Want want(15);
    want.put(0, 0, "\xC4\xA4", plain);
    const testsupport::RunResult r = run({}, text);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    expect_screen("art.png", want, "program-big5-eof");
}

TEST_F(AnsiProgram, AFailedRunRemovesTheScreensItWrote)
{
    std::string rows;
    for (int r = 0; r < 30; ++r)
        rows += "x\r\n";
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        int status;
    } cases[] = {
        {"a screen that cannot be written", {}, rows + rows, 1},
        {"UTF-8 that breaks on the second screen", {"--from", "utf-8"}, rows + "\xE4\xB8", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directory(out.path() / "art-3.png"); // no file can take its place
        const testsupport::RunResult r = run(c.args, c.input);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(written(), std::vector<std::string>{"art-3.png"});
        fs::remove_all(out.path() / "art-3.png");
    }
}

TEST_F(AnsiProgram, AnOptionThatPlacesTextIsAUsageError)
{
    const testsupport::RunResult r = run({"--x", "5"}, "x");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--x does not go with --ansi"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(written(), std::vector<std::string>{});
}

} // namespace
