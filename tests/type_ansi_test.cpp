#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ansi/painter.hpp"
#include "ansi/screen.hpp"
#include "font/fontfiles.hpp"
#include "platform/screen/framebuffer.hpp"
#include "platform/screen/graphics.hpp"
#include "tests/support/drivec.hpp"
#include "tests/support/fontfixture.hpp"
#include "tests/support/fontsopen.hpp"
#include "tests/support/graphicsmode.hpp"
#include "tests/support/pngread.hpp"
#include "tests/support/program.hpp"
#include "tests/support/screencompare.hpp"
#include "tests/support/screenmodel.hpp"
#include "tests/support/tempdir.hpp"
#include "tests/support/vgapalette.hpp"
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

// Big5 as BBSes write it (Big5-UAO): every lead 81-FE pairs.
bool is_lead(unsigned b) { return b >= 0x81 && b <= 0xFE; }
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

// The glyph row that fills a 15-dot cell's 16th row: box lines, blocks
// and triangles repeat their 15th (row 14), the shades their 14th; -1 for
// every other glyph, whose 16th row stays blank. Big5 codes from iconv's
// BIG5 table of U+2500-U+259F and U+25E2-U+25E5, code page 437's from its
// chart.
int sixteenth_row(bool wide, unsigned code)
{
    if (wide) {
        if (code == 0xF9FE)
            return 13;
        return code == 0xA15A || (code >= 0xA262 && code <= 0xA27E) || (code >= 0xA2A1 && code <= 0xA2AE) ||
                       (code >= 0xF9DD && code <= 0xF9FD)
                   ? 14
                   : -1;
    }
    if (code >= 0xB0 && code <= 0xB2)
        return 13;
    return code >= 0xB3 && code <= 0xDF ? 14 : -1;
}

// Pixel columns first to last of a glyph record (row-major, as the file
// holds it) with its left edge at x; pixels off the screen are left out.
// sixteenth: the record's row drawn again below its 15 (-1: none).
void paint_columns(Framebuffer& screen, const testsupport::FontFileInfo& file, const std::string& bytes, int record,
                   int x, int y, int first, int last, std::uint8_t colour, int sixteenth = -1)
{
    const int rowbytes = file.width / 8;
    for (int row = 0; row < file.height + (sixteenth >= 0 ? 1 : 0); ++row)
        for (int c = first; c <= last; ++c) {
            const int r = row < file.height ? row : sixteenth;
            const auto at = static_cast<std::size_t>(record * file.record_bytes() + r * rowbytes + c / 8);
            const unsigned byte = at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0u;
            if ((byte & (0x80u >> (c % 8))) && x + c < platform::screen_width)
                screen.at(x + c, y + row) = colour;
        }
}

// The two font files of our own, as a test writes them: the record of a
// code the eight files lack, by hand from its ranges (codes 8140-A0FE,
// A3C0-A3FE, C8D4-C8FE, FA40-FEFE, trails 40-7E and A1-FE), or -1.
int uao_record(unsigned code)
{
    struct Range {
        unsigned first, last;
    };
    constexpr Range ranges[] = {{0x8140, 0xA0FE}, {0xA3C0, 0xA3FE}, {0xC8D4, 0xC8FE}, {0xFA40, 0xFEFE}};
    int n = 0;
    for (const Range& r : ranges)
        for (unsigned c = r.first; c <= r.last; ++c) {
            if (!is_trail(c & 0xFF))
                continue;
            if (c == code)
                return n;
            ++n;
        }
    return -1;
}

struct UaoFiles {
    std::string bytes15, bytes24; // empty: the file is missing
};
const testsupport::FontFileInfo uao15{"big5vga-uao.15", 15, 16, 15, 5915};
const testsupport::FontFileInfo uao24{"big5vga-uao.24", 24, 24, 24, 5915};

// Whether a record of a file holds nothing but 0 bytes (or is missing).
bool blank_record(const testsupport::FontFileInfo& file, const std::string& bytes, int record)
{
    const auto at = static_cast<std::size_t>(record * file.record_bytes());
    if (at + static_cast<std::size_t>(file.record_bytes()) > bytes.size())
        return true;
    return bytes.find_first_not_of('\0', at) >= at + static_cast<std::size_t>(file.record_bytes());
}

// The box a character without a glyph gets: a one-pixel frame one pixel
// inside its glyph's square (16x15 or 24x24), over both cells.
void paint_box(Framebuffer& screen, int dots, int x, int y, int first, int last, std::uint8_t colour)
{
    const int width = dots == 24 ? 24 : 16, height = dots == 24 ? 24 : 15;
    for (int r = 1; r <= height - 2; ++r)
        for (int c = std::max(first, 1); c <= std::min(last, width - 2); ++c)
            if (r == 1 || r == height - 2 || c == 1 || c == width - 2)
                screen.at(x + c, y + r) = colour;
}

// Left to right, top to bottom, each cell's background and then its glyph
// (a 24-dot single-byte glyph reaching 4 columns into the next cell,
// whose background covers them); a space shows only its background. At
// 15 dots, box lines and blocks join (see sixteenth_row) unless join is
// false.
// A pair the eight files lack comes from uao's files when given, else is
// a box.
Framebuffer model_screen(const FontDrive& fonts, const Want& want, bool join = true, const UaoFiles* uao = nullptr)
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
            const bool joined = join && want.dots == 15;
            if (cell.kind == ModelCell::narrow && cell.lead != ' ') {
                const std::string name = "ASCFONT" + suffix;
                const auto& file = testsupport::font_file(name);
                paint_columns(screen, file, fonts.bytes(name.c_str()), static_cast<int>(cell.lead), x, y, 0,
                              file.width - 1, ink, joined ? sixteenth_row(false, cell.lead) : -1);
            } else if (cell.kind == ModelCell::left || cell.kind == ModelCell::right) {
                const auto place = testsupport::big5record(static_cast<int>(cell.lead), static_cast<int>(cell.trail));
                const bool left = cell.kind == ModelCell::left;
                if (!place) {
                    const int record = uao_record(cell.lead << 8 | cell.trail);
                    const auto& file = want.dots == 24 ? uao24 : uao15;
                    const std::string none;
                    const std::string& bytes = uao ? (want.dots == 24 ? uao->bytes24 : uao->bytes15) : none;
                    const int gx = left ? x : x - want.width;
                    const int first = left ? 0 : want.width, last = left ? want.width - 1 : 2 * want.width - 1;
                    if (record < 0 || blank_record(file, bytes, record))
                        paint_box(screen, want.dots, gx, y, first, last, ink);
                    else
                        paint_columns(screen, file, bytes, record, gx, y, first, last, ink);
                    continue;
                }
                const std::string name = place->stem + suffix;
                const auto& file = testsupport::font_file(name);
                paint_columns(screen, file, fonts.bytes(name.c_str()), place->record, left ? x : x - want.width, y,
                              left ? 0 : want.width, left ? want.width - 1 : 2 * want.width - 1, ink,
                              joined ? sixteenth_row(true, cell.lead << 8 | cell.trail) : -1);
            }
        }
    return screen;
}

// ---- Drawing in this process ----

struct Drawn {
    std::vector<Framebuffer> pages;
    ansi::Skipped skipped;
};

class Ansi : public testsupport::FontsOpenTest {
protected:
    Ansi() : FontsOpenTest(17) {}

    // The text through the screen of a file (80x24 or 53x20 cells); its
    // rows, those that scrolled off and the last screen's down to the
    // lowest used, painted a screen's rows at a time.
    static Drawn draw(const std::string& text, int dots)
    {
        const ansi::Grid grid = ansi::grid_of(dots);
        const int rows = dots == 24 ? 20 : 24;
        ansi::Screen screen(grid.columns, rows, ansi::LineFeed::file, 8);
        std::vector<std::vector<ansi::Cell>> lines;
        screen.on_scroll_off = [&](std::span<const ansi::Cell> row, std::span<const ansi::Character>) {
            lines.emplace_back(row.begin(), row.end());
        };
        screen.feed(text);
        screen.finish();
        for (int r = 0; r <= screen.lowest_row_used() || (r == 0 && lines.empty()); ++r)
            lines.emplace_back(screen.row(r).begin(), screen.row(r).end());
        Drawn drawn;
        ansi::Look look;
        look.dots = dots;
        for (std::size_t first = 0; first < lines.size(); first += static_cast<std::size_t>(rows)) {
            cleardevice();
            for (std::size_t r = first; r < lines.size() && r < first + static_cast<std::size_t>(rows); ++r)
                ansi::paint_row(lines[r], static_cast<int>(r - first) * grid.cell_height, look);
            drawn.pages.push_back(platform::framebuffer());
        }
        drawn.skipped = screen.skipped();
        return drawn;
    }

    // Draws text and compares its one page with the model of want.
    void check(const std::string& text, const Want& want, const std::string& name, std::size_t skipped = 0)
    {
        SCOPED_TRACE(name);
        const Drawn drawn = draw(text, want.dots);
        ASSERT_EQ(drawn.pages.size(), 1u);
        EXPECT_TRUE(testsupport::same_screen(drawn.pages[0], model_screen(*fonts, want), name));
        EXPECT_EQ(drawn.skipped.count, skipped) << drawn.skipped.first;
    }

    // A table's case: its text, what want makes of a Want of either size,
    // and the sequences it skips.
    struct PictureCase {
        const char* name;
        std::string text;
        std::function<void(Want&)> want;
        std::size_t skipped = 0;
    };

    // Every case at both sizes, named "PREFIX-NAME-DOTS".
    void check_cases(const std::string& prefix, const std::vector<PictureCase>& cases)
    {
        for (const int dots : {15, 24})
            for (const PictureCase& c : cases) {
                Want want(dots);
                c.want(want);
                check(c.text, want, prefix + "-" + c.name + "-" + std::to_string(dots), c.skipped);
            }
    }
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
    // ESC [ J and ESC [ 0 J alike.
    const auto to_end_of_screen = [](Want& w) {
        w.put(0, 0, "AB", plain);
        w.put(1, 0, "CD", plain);
        w.blank(1, 2, w.columns - 1, cyan);
        w.blank_rows(2, w.rows - 1, cyan);
    };
    const std::vector<PictureCase> cases = {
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
        {"to-end-of-screen", "AB\nCDEF" + esc + "2D" + esc + "46m" + esc + "J", to_end_of_screen},
        {"to-end-of-screen-explicit", "AB\nCDEF" + esc + "2D" + esc + "46m" + esc + "0J", to_end_of_screen},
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
        // The lead left alone is a single-byte character.
        {"erase-cuts-a-character-in-half", zhong + wen + esc + "3D" + esc + "44m" + esc + "K",
         [](Want& w) {
             w.put(0, 0, "\xA4", plain);
             w.blank(0, 1, w.columns - 1, blue);
         }},
    };
    check_cases("erase", cases);
}

TEST_F(Ansi, CursorMovesPlaceTheNextCharacter)
{
    const std::vector<PictureCase> cases = {
        {"forward", "A" + esc + "5CB" + esc + "CC" + esc + "0CD",
         [](Want& w) {
             w.put(0, 0, "A", plain);
             w.put(0, 6, "B", plain);
             w.put(0, 8, "C", plain);
             w.put(0, 10, "D", plain);
         }},
        {"back", "ABCD" + esc + "2DX" + esc + "9DY" + esc + "DZ",
         [](Want& w) { w.put(0, 0, "ZBXD", plain); }},
        // The byte written over the second half pairs with the lead left:
        // A4 58 is a character of its own.
        {"back-into-a-character", zhong + esc + "DX", [](Want& w) { w.put(0, 0, "\xA4X", plain); }},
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
    check_cases("cursor", cases);
}

TEST_F(Ansi, TwoColourCharactersColourTheirHalvesApart)
{
    const struct {
        const char* name;
        std::string text;
        Look left, right;
        std::size_t skipped;
    } halves[] = {
        {"foreground", esc + "31m\xA4" + esc + "32m\xA4", {red, black}, {green, black}, 0},
        {"background", esc + "44m\xA4" + esc + "1;33;41m\xA4", {grey, blue}, {yellow, red}, 0},
        {"reverse", esc + "36m\xA4" + esc + "7m\xA4", {cyan, black}, {black, cyan}, 0},
        {"unchanged", esc + "32m\xA4" + esc + "32m\xA4", {green, black}, {green, black}, 0},
        {"skipped-sequence-between", esc + "35m\xA4" + esc + "8;30;100t\xA4", {magenta, black}, {magenta, black}, 1},
    };
    std::vector<PictureCase> cases;
    for (const auto& h : halves)
        // Put between others, so that a half painted too wide shows.
        cases.push_back({h.name, esc + "1;37;44mX" + esc + "0m" + h.text + esc + "0;1;37;44mX",
                         [left = h.left, right = h.right](Want& want) {
                             want.put(0, 0, "X", {white, blue});
                             want.half(0, 1, 0xA4, 0xA4, ModelCell::left, left);
                             want.half(0, 2, 0xA4, 0xA4, ModelCell::right, right);
                             want.put(0, 3, "X", {white, blue});
                         },
                         h.skipped});
    check_cases("two-colour", cases);
}

TEST_F(Ansi, LinesWiderThanTheGridWrapAsTerminalsDo)
{
    for (const int dots : {15, 24}) {
        SCOPED_TRACE(dots);
        Want want(dots);
        const int columns = want.columns;
        std::string line;
        for (int i = 0; i < columns + 10; ++i)
            line += static_cast<char>('a' + i % 26);
        const std::string row = line.substr(0, static_cast<std::size_t>(columns));
        // A double-byte character whose lead falls in the last column goes
        // whole to the next row; a row of exactly the grid's width followed
        // by a line feed makes no blank row.
        const std::string last = esc + std::to_string(columns - 1) + "C" + esc + "35m" + zhong + "Q";
        const std::string text = "fits\n" + line + "\n" + last + "\n" + row + "\nend";
        want.put(0, 0, "fits", plain);
        want.put(1, 0, row, plain);
        want.put(2, 0, line.substr(static_cast<std::size_t>(columns)), plain);
        want.put(4, 0, zhong + "Q", {magenta, black});
        want.put(5, 0, row, {magenta, black});
        want.put(6, 0, "end", {magenta, black});
        check(text, want, "wrap-" + std::to_string(dots));
        // Wrap turned off by the file: the last column is written over.
        Want cut(dots);
        cut.put(0, 0, row.substr(0, row.size() - 1) + line.back(), plain);
        check(esc + "?7l" + line, cut, "no-wrap-" + std::to_string(dots));
    }
}

TEST_F(Ansi, OtherSequencesAreSkippedWholeAndCounted)
{
    // A window operation, a private sequence not known, a character set
    // not known, an erase kind, a sequence a line feed inside did not end
    // and a string: each skipped whole, the line feed carried out.
    const std::string text = "A" + esc + "8;30;100tB" + esc + "?5WC\x1b%GD" + esc + "3KE" + esc + "12\nJF" +
                             "\x1bP1$r\x1b\\G";
    for (const int dots : {15, 24}) {
        Want want(dots);
        want.put(0, 0, "ABCDE", plain);
        want.put(1, 0, "FG", plain);
        check(text, want, "skipped-" + std::to_string(dots), 6);
        const Drawn drawn = draw(text, dots);
        EXPECT_EQ(drawn.skipped.first, "ESC[8;30;100t");
        EXPECT_EQ(drawn.skipped.where.line, 1u);
        EXPECT_EQ(drawn.skipped.where.column, 2u);
    }
}

TEST_F(Ansi, TheEndOfFileMarkEndsTheText)
{
    Want want(15);
    want.put(0, 0, "art", plain);
    check("art\x1a" "SAUCE00 " + esc + "31mnot drawn", want, "end-of-file");
}

TEST_F(Ansi, RowsPastTheGridScrollAndMakeFurtherPages)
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

        // That line feed scrolled the screen one row: a move addresses the
        // screen as it now is, whose second row is the text's third. Rows
        // of nothing between are blank pages; the colours in force carry
        // over.
        more = full + esc + "33m" + esc + "2;2HZ" + std::string(static_cast<std::size_t>(3 * shape.rows), '\n') + "W";
        first.put(2, 1, "Z", {brown, black});
        Want fourth(dots);
        fourth.put(2, 0, "W", {brown, black});
        drawn = draw(more, dots);
        ASSERT_EQ(drawn.pages.size(), 4u);
        EXPECT_TRUE(testsupport::same_screen(drawn.pages[0], model_screen(*fonts, first), "pages-first"));
        EXPECT_TRUE(testsupport::same_screen(drawn.pages[1], model_screen(*fonts, Want(dots)), "pages-blank"));
        EXPECT_TRUE(testsupport::same_screen(drawn.pages[2], model_screen(*fonts, Want(dots)), "pages-blank-2"));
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

TEST(AnsiOptions, TheArtOptionsGoWithAnsiOnly)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--screens"}, {"--ice"}, {"--no-join"}, {"--from", "cp437"}}) {
        typetool::Options options;
        std::string error;
        EXPECT_FALSE(typetool::parse_options(args, &options, &error)) << args[0];
        EXPECT_NE(error.find("with --ansi only"), std::string::npos) << error;
    }
    typetool::Options options;
    std::string error;
    ASSERT_TRUE(typetool::parse_options({"--ansi", "--screens", "--ice", "--no-join", "--from", "CP437"}, &options,
                                        &error))
        << error;
    EXPECT_TRUE(options.screens && options.ice && !options.join);
    EXPECT_EQ(options.from, typetool::Encoding::cp437);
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
    // A whole image: rows of cells in all, 640 pixels wide; its rows from
    // first on show the top rows of want (as many as fit both).
    void expect_image(const std::string& file, int rows, const Want& want, const std::string& name, int first = 0,
                      bool join = true) const
    {
        SCOPED_TRACE(name);
        const std::optional<testsupport::PngImage> png = testsupport::read_png((out.path() / file).string());
        ASSERT_TRUE(png) << file;
        ASSERT_TRUE(png->indexed);
        ASSERT_EQ(png->width, 640);
        ASSERT_EQ(png->height, rows * want.height);
        for (std::size_t n = 0; n < png->palette.size() && n < 16; ++n) {
            const auto& rgb = png->palette[n];
            EXPECT_EQ(static_cast<std::uint32_t>(rgb[0] << 16 | rgb[1] << 8 | rgb[2]), testsupport::vga_colours[n]);
        }
        // Laid into a screen, to be compared as one.
        Framebuffer actual;
        const int shown = std::min(rows - first, want.rows);
        for (int y = 0; y < shown * want.height; ++y)
            for (int x = 0; x < 640; ++x)
                actual.at(x, y) = png->index[static_cast<std::size_t>((first * want.height + y) * 640 + x)];
        Framebuffer expected = model_screen(fonts, want, join);
        for (int y = shown * want.height; y < platform::screen_height; ++y)
            for (int x = 0; x < 640; ++x)
                expected.at(x, y) = 0;
        EXPECT_TRUE(testsupport::same_screen(actual, expected, name));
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
        expect_image("art.png", 2, sample_want(dots), "program-art-" + std::to_string(dots));
        // As 24-row screens, the screen of today.
        args.push_back("--screens");
        const testsupport::RunResult screens = run(args, sample_art());
        ASSERT_EQ(screens.status, 0) << screens.err;
        EXPECT_EQ(written(), std::vector<std::string>{"art.png"});
        expect_screen("art.png", sample_want(dots), "program-art-screens-" + std::to_string(dots));
    }
}

// Rows of "rowN", row 4 wider than the grid (it wraps) and a skipped
// sequence on row 6: 31 rows of cells.
std::string long_art(Want* first, Want* second)
{
    std::string text;
    int at = 0;
    for (int r = 0; r < 30; ++r) {
        const std::string line = "row" + std::to_string(r + 1);
        text += line + (r == 3 ? std::string(90, '-') : "") + (r == 5 ? esc + "5t" : "") + "\r\n";
        const auto put = [&](const std::string& cells) {
            (at < 24 ? first : second)->put(at % 24, 0, cells, plain);
            ++at;
        };
        if (r == 3) {
            put(line + std::string(80 - line.size(), '-'));
            put(std::string(90 - (80 - line.size()), '-'));
        } else {
            put(line);
        }
    }
    return text;
}

TEST_F(AnsiProgram, LongArtMakesOneImageOfEveryRow)
{
    Want first(15), second(15);
    const std::string text = long_art(&first, &second);
    const testsupport::RunResult r = run({}, text);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(written(), std::vector<std::string>{"art.png"});
    expect_image("art.png", 31, first, "program-whole-top");
    expect_image("art.png", 31, second, "program-whole-bottom", 24);
    EXPECT_NE(r.err.find("1 sequence skipped, ESC[5t at line 6, column 5"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;

    const testsupport::RunResult quiet = run({"--quiet"}, text);
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");

    // Past the largest image the rows are left out, and a note says so.
    std::string rows;
    for (int i = 0; i < 3005; ++i)
        rows += "x\n";
    const testsupport::RunResult tall = run({}, rows + esc + "1;1H" + esc + "8;1;1t");
    ASSERT_EQ(tall.status, 0) << tall.err;
    const std::optional<testsupport::PngImage> png = testsupport::read_png((out.path() / "art.png").string());
    ASSERT_TRUE(png);
    EXPECT_EQ(png->height, 3000 * 16);
    EXPECT_NE(tall.err.find("the text has 3005 rows; the image holds the first 3000 (--screens draws them all)"),
              std::string::npos)
        << tall.err;
}

TEST_F(AnsiProgram, LongArtMakesNumberedScreensWithTheScreensOption)
{
    Want first(15), second(15);
    const std::string text = long_art(&first, &second);
    const testsupport::RunResult r = run({"--screens"}, text);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(written(), (std::vector<std::string>{"art-1.png", "art-2.png"}));
    expect_screen("art-1.png", first, "program-pages-1");
    expect_screen("art-2.png", second, "program-pages-2");
    EXPECT_NE(r.err.find("1 sequence skipped, ESC[5t at line 6, column 5"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("art-1.png"), std::string::npos) << r.err;
    // A later run of one image leaves no screen of this one behind.
    ASSERT_EQ(run({}, "x").status, 0);
    EXPECT_EQ(written(), std::vector<std::string>{"art.png"});
}

// Big5-UAO codes the eight files lack, one of each range, before and
// after ordinary characters: drawn from the two files of our own, two
// colours as any character; a code whose record is blank (its character in
// the Private Use Area, or in no font) is a box, and a note says how many
// and where the first was. Without the files every such code is a box, and
// the note names the run that makes them.
TEST_F(AnsiProgram, CodesTheEightFilesLackComeFromTheTwoFilesOfOurOwnOrAreBoxes)
{
    UaoFiles uao;
    const auto random = testsupport::random_record_bytes(29);
    for (const auto* file : {&uao15, &uao24}) {
        std::string& bytes = file == &uao15 ? uao.bytes15 : uao.bytes24;
        bytes = testsupport::font_file_bytes(*file, random);
        // 8264 (U+EF79 in the tables' Private Use Area), record 193, holds
        // no glyph.
        bytes.replace(static_cast<std::size_t>(193 * file->record_bytes()),
                      static_cast<std::size_t>(file->record_bytes()), static_cast<std::size_t>(file->record_bytes()),
                      '\0');
        testsupport::write_file(drive.path() / "et3" / file->name, bytes);
    }
    // 参中文 (lead 83), a nickname ☁☂ (9D) in two colours, ␀ (A3C0), C8D4,
    // FA40, FEFE, the private 8264, then text.
    const std::string text = "\x83\xF2" + zhong + wen + " " + esc + "31m\x9D" + esc + "32m\xBA\x9D\xBC" + esc +
                             "0m\xA3\xC0\xC8\xD4\xFA\x40\xFE\xFE\x82\x64ok\r\n";
    for (const int dots : {15, 24}) {
        SCOPED_TRACE(dots);
        Want want(dots);
        want.put(0, 0, "\x83\xF2" + zhong + wen + " ", plain);
        want.half(0, 7, 0x9D, 0xBA, ModelCell::left, {red, black});
        want.half(0, 8, 0x9D, 0xBA, ModelCell::right, {green, black});
        want.put(0, 9, "\x9D\xBC", {green, black});
        want.put(0, 11, "\xA3\xC0\xC8\xD4\xFA\x40\xFE\xFE\x82\x64ok", plain);
        const std::vector<std::string> dots_option{"--dots", std::to_string(dots)};
        const testsupport::RunResult r = run(dots_option, text);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::optional<Framebuffer> image = [&]() -> std::optional<Framebuffer> {
            const std::optional<testsupport::PngImage> png = testsupport::read_png((out.path() / "art.png").string());
            if (!png || png->height != want.height)
                return std::nullopt;
            Framebuffer f;
            for (int y = 0; y < want.height; ++y)
                for (int x = 0; x < 640; ++x)
                    f.at(x, y) = png->index[static_cast<std::size_t>(y * 640 + x)];
            return f;
        }();
        ASSERT_TRUE(image);
        Framebuffer expected = model_screen(fonts, want, true, &uao);
        for (int y = want.height; y < platform::screen_height; ++y)
            for (int x = 0; x < 640; ++x)
                expected.at(x, y) = 0;
        EXPECT_TRUE(testsupport::same_screen(*image, expected, "uao-" + std::to_string(dots)));
        EXPECT_NE(r.err.find("1 character that no font file has a glyph for drawn as boxes, the first at row 1, "
                             "column 20"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("mkfont"), std::string::npos) << r.err;
    }

    // Fonts from an older big5vga-mkfont: the eight files only.
    fs::remove(drive.path() / "et3" / uao15.name);
    fs::remove(drive.path() / "et3" / uao24.name);
    Want boxes(15);
    boxes.put(0, 0, "\x9D\xBA" "a\x83\xF2", plain);
    const testsupport::RunResult r = run({}, "\x9D\xBA" "a\x83\xF2");
    ASSERT_EQ(r.status, 0) << r.err;
    expect_image("art.png", 1, boxes, "uao-missing");
    EXPECT_NE(r.err.find("2 characters that no font file has a glyph for drawn as boxes, the first at row 1, "
                         "column 1"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("big5vga-uao.15"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("run big5vga-mkfont"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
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
    expect_image("art.png", 1, want, "program-utf8");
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
    expect_image("art.png", 1, at_start, "program-utf8-split");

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
    expect_image("art.png", 1, want, "program-big5-eof");
}

// A SAUCE record: title, author, group, character data of type ANSi,
// 80 columns and 25 rows, flags (bit 0: iCE colours).
std::string sauce_record(const std::string& title, const std::string& author, const std::string& group,
                         unsigned char flags)
{
    const auto padded = [](std::string text, std::size_t size) {
        text.resize(size, ' ');
        return text;
    };
    std::string r = "SAUCE00" + padded(title, 35) + padded(author, 20) + padded(group, 20) + "20261225";
    r += std::string("\x40\0\0\0", 4);        // file size
    r += std::string("\x01\x01", 2);            // characters, ANSi
    r += std::string("\x50\0\x19\0\0\0\0\0", 8); // 80 columns, 25 rows
    r += '\0';                                  // no comments
    r += static_cast<char>(flags);
    r += "IBM VGA" + std::string(15, '\0');
    EXPECT_EQ(r.size(), 128u);
    return r;
}

TEST_F(AnsiProgram, BlinkIsSteadyOrABrightBackgroundAndSauceSaysWhich)
{
    const std::string art = esc + "5;44;33mblink" + esc + "0m still\r\n";
    Want steady(15), ice(15);
    steady.put(0, 0, "blink", {brown, blue});
    steady.put(0, 5, " still", plain);
    ice.put(0, 0, "blink", {brown, light_blue});
    ice.put(0, 5, " still", plain);

    testsupport::RunResult r = run({}, art);
    ASSERT_EQ(r.status, 0) << r.err;
    expect_image("art.png", 1, steady, "blink-steady");
    EXPECT_NE(r.err.find("blinking text drawn steady"), std::string::npos) << r.err;

    r = run({"--ice"}, art);
    ASSERT_EQ(r.status, 0) << r.err;
    expect_image("art.png", 1, ice, "blink-ice");
    EXPECT_EQ(r.err, "");

    // A record after the end-of-file mark turns iCE colours on, from a file
    // and from a pipe, and is never drawn; its fields go into a note.
    const std::string with_sauce = art + "\x1a" + sauce_record("Sunrise", "someone", "a group", 1);
    const fs::path file = out.path() / "art.ans";
    testsupport::write_file(file, with_sauce);
    for (const bool piped : {false, true}) {
        SCOPED_TRACE(piped);
        r = piped ? run({}, with_sauce) : run({file.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        expect_image("art.png", 1, ice, "blink-sauce");
        EXPECT_NE(r.err.find("SAUCE record: \"Sunrise\" by someone (a group), in iCE colours"), std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("blinking"), std::string::npos) << r.err;
    }
    // Screens from a file know of the record before they are drawn.
    r = run({"--screens", file.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    expect_screen("art.png", ice, "blink-sauce-screens");
    fs::remove(file);
    // From a pipe the record comes after the first screens are written:
    // those keep the steady blink, and a note says what to give.
    std::string rows;
    for (int i = 0; i < 60; ++i)
        rows += art;
    r = run({"--screens"}, rows + "\x1a" + sauce_record("Sunrise", "someone", "a group", 1));
    ASSERT_EQ(r.status, 0) << r.err;
    Want steady_rows(15);
    for (int i = 0; i < 24; ++i) {
        steady_rows.put(i, 0, "blink", {brown, blue});
        steady_rows.put(i, 5, " still", plain);
    }
    expect_screen("art-1.png", steady_rows, "blink-sauce-late");
    EXPECT_NE(r.err.find("came after the screens were drawn: give --ice"), std::string::npos) << r.err;

    // Without the flag the record only names the art.
    r = run({}, art + "\x1a" + sauce_record("Dusk", "", "", 0));
    ASSERT_EQ(r.status, 0) << r.err;
    expect_image("art.png", 1, steady, "blink-sauce-no-ice");
    EXPECT_NE(r.err.find("SAUCE record: \"Dusk\"\n"), std::string::npos) << r.err;
}

// A record's fields go into the note with their controls written out: a
// title that would set the user's terminal's title, clear its screen, fill
// its clipboard or type a report into its shell does none of it, and a
// Big5 title stays readable.
TEST_F(AnsiProgram, ASauceRecordCannotSpeakToTheTerminal)
{
    const std::string art = "art\r\n";
    const struct {
        std::vector<std::string> args;
        std::string title, author, group, note;
    } cases[] = {
        {{},
         "\xA4\xA4\xA4\xE5\x1b]0;owned\x07",
         "\x1b[2J\x1b[6n",
         "\x1b]52;c;aGk=\x07",
         std::string("SAUCE record: \"\xE4\xB8\xAD\xE6\x96\x87") +
             "ESC]0;owned^G\" by ESC[2JESC[6n (ESC]52;c;aGk=^G)\n"},
        // A C1 byte that no trail byte follows is no Big5-UAO character.
        {{}, "\x1b[6n\x9b", "", "", "SAUCE record: \"ESC[6n?\"\n"},
        // Code page 437 draws its controls as glyphs: ESC is an arrow.
        {{"--from", "cp437"}, "\x1b[2J", "", "", "SAUCE record: \"\xE2\x86\x90[2J\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.title));
        const testsupport::RunResult r = run(c.args, art + "\x1a" + sauce_record(c.title, c.author, c.group, 0));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(c.note), std::string::npos) << testing::PrintToString(r.err);
        for (const char ch : r.err)
            EXPECT_TRUE(static_cast<unsigned char>(ch) >= 0x20 || ch == '\n') << testing::PrintToString(r.err);
    }
}

TEST_F(AnsiProgram, CodePage437DrawsEveryByteAsOneGlyph)
{
    // A4 A4 would be 中 in Big5; B3 and DB are a line and a block, which
    // join; DEL is a glyph too.
    Want want(15);
    const std::string bytes = "\xA4\xA4\xB3\xDB\x7f\x03";
    for (std::size_t i = 0; i < bytes.size(); ++i)
        want.at(0, static_cast<int>(i)) = {ModelCell::narrow, static_cast<unsigned char>(bytes[i]), 0, grey, black};
    want.at(0, 6) = {ModelCell::narrow, 0xA4, 0, red, black};
    want.at(0, 7) = {ModelCell::narrow, 0xE5, 0, red, black};
    const testsupport::RunResult r = run({"--from", "cp437"}, bytes + esc + "31m\xA4\xE5");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    expect_image("art.png", 1, want, "cp437");
}

TEST_F(AnsiProgram, NoJoinKeepsTheGlyphsAsPainted)
{
    // ┌─┐ over │ │: joined, the 16th rows repeat the 15th.
    const std::string art = "\xA2\x7A\xA2\x77\xA2\x7B\r\n\xA2\x78  \xA2\x78";
    Want want(15);
    want.put(0, 0, "\xA2\x7A\xA2\x77\xA2\x7B", plain);
    want.put(1, 0, "\xA2\x78  \xA2\x78", plain);
    for (const bool join : {true, false}) {
        const testsupport::RunResult r = run(join ? std::vector<std::string>{} : std::vector<std::string>{"--no-join"},
                                             art);
        ASSERT_EQ(r.status, 0) << r.err;
        expect_image("art.png", 2, want, join ? "joined" : "not-joined", 0, join);
    }
}

TEST_F(AnsiProgram, AnImageThatCannotBeWrittenFailsTheRun)
{
    fs::create_directory(out.path() / "art.png");
    const testsupport::RunResult r = run({}, "x");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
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
