#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ansi/painter.hpp"
#include "font/fontfiles.hpp"
#include "platform/screen/framebuffer.hpp"
#include "platform/screen/graphics.hpp"
#include "tests/support/fontsopen.hpp"
#include "tests/support/graphicsmode.hpp"
#include "tests/support/screencompare.hpp"
#include "tests/support/screenmodel.hpp"

namespace {

using ansi::Cell;
using platform::Framebuffer;
namespace cellflag = ansi::cellflag;

// ---- The model: each cell painted pixel by pixel from the font files'
// bytes, by rules written out here. ----

// The 16th row at 15 dots: box drawing, blocks and triangles repeat their
// 15th row, shades their 14th. Big5 codes from iconv's BIG5 table of
// U+2500-U+259F and U+25E2-U+25E5; code page 437's from its chart.
enum class Sixteenth { blank, repeat, shade };
// Takes the two bytes as one number, lead byte high. A2A8 lies between A2A1 and A2AE, so it
// repeats its 15th row; A4A4 is in none of the ranges, so its 16th row stays background.
Sixteenth sixteenth_double(unsigned code)
{
    if (code == 0xF9FE) // ▓
        return Sixteenth::shade;
    const bool box = code == 0xA15A || (code >= 0xA262 && code <= 0xA27E) || (code >= 0xA2A1 && code <= 0xA2AE) ||
                     (code >= 0xF9DD && code <= 0xF9FD);
    return box ? Sixteenth::repeat : Sixteenth::blank;
}
Sixteenth sixteenth_single(unsigned byte)
{
    // The shades have to be told from the box characters that follow them directly, as B2 copies
    // the 14th row and B3 the 15th.
    if (byte >= 0xB0 && byte <= 0xB2) // ░▒▓
        return Sixteenth::shade;
    return byte >= 0xB3 && byte <= 0xDF ? Sixteenth::repeat : Sixteenth::blank;
}

struct Model {
    const testsupport::FontDrive& fonts;
    ansi::Look look;
    Framebuffer screen;

    int width() const { return look.dots == 24 ? 12 : 8; }
    // A 15-dot glyph stands in a cell 16 rows high, which is why the 16th row needs a rule of its
    // own.
    int height() const { return look.dots == 24 ? 24 : 16; }

    // Clips at the right edge but not at the bottom, so the caller has to choose a y at which the
    // whole cell fits.
    void box(int x, int y, int w, int h, std::uint8_t colour)
    {
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w && x + c < platform::screen_width; ++c)
                screen.at(x + c, y + r) = colour;
    }
    // Columns first..last of a record with its left edge at x.
    void glyph(const std::string& name, int record, int x, int y, int first, int last, Sixteenth how,
               std::uint8_t colour)
    {
        const auto& file = testsupport::font_file(name);
        const std::string& bytes = fonts.bytes(name.c_str());
        const int rowbytes = file.width / 8;
        // A blank 16th row is simply not drawn, and the background painted before shows through.
        // At 24 dots the height of the file decides, whatever how says.
        const int rows = look.dots == 15 && how != Sixteenth::blank ? 16 : file.height;
        for (int r = 0; r < rows; ++r) {
            // Rows count from 0, so 13 is the 14th row and 14 the 15th.
            const int from = r < 15 || look.dots == 24 ? r : how == Sixteenth::shade ? 13 : 14;
            for (int c = first; c <= last; ++c) {
                // The font files run row by row, bit 7 leftmost. For row 5, column 10 of a glyph
                // 24 wide this is byte 5 * 3 + 1 = 16 of the record, tested with mask 20 hex.
                const auto at = static_cast<std::size_t>(record * file.record_bytes() + from * rowbytes + c / 8);
                if ((static_cast<unsigned char>(bytes[at]) & (0x80u >> (c % 8))) && x + c < platform::screen_width)
                    screen.at(x + c, y + r) = colour;
            }
        }
    }
    std::string suffix() const { return look.dots == 24 ? ".24" : ".15"; }

    // A cell alone, in column.
    void single(const Cell& cell, int column, int y, std::uint8_t background, bool ink)
    {
        const int x = column * width();
        box(x, y, width(), height(), background);
        if (!ink)
            return;
        unsigned byte = cell.byte;
        if (cell.flags & cellflag::line_drawing)
            byte = byte == 'q' ? 0xC4 : byte == 'x' ? 0xB3 : byte == 'a' ? 0xB1 : byte;
        if (byte != ' ')
            glyph("ASCFONT" + suffix(), static_cast<int>(byte), x, y, 0, look.dots == 24 ? 15 : 7,
                  look.join ? sixteenth_single(byte) : Sixteenth::blank, cell.foreground);
        if (cell.flags & cellflag::underline)
            box(x, y + height() - 2, width(), 1, cell.foreground);
    }
    // One half of a pair: left (0) or right (1).
    void half(const Cell& lead, const Cell& trail, int side, int column, int y, std::uint8_t background, bool ink)
    {
        const Cell& own = side == 0 ? lead : trail;
        const int x = column * width();
        box(x, y, width(), height(), background);
        if (!ink)
            return;
        const auto place = testsupport::big5record(lead.byte, trail.byte);
        ASSERT_TRUE(place);
        const unsigned code = static_cast<unsigned>(lead.byte) << 8 | trail.byte;
        const int left = side == 0 ? x : x - width();
        glyph(place->stem + suffix(), place->record, left, y, side == 0 ? 0 : width(),
              side == 0 ? width() - 1 : 2 * width() - 1, look.join ? sixteenth_double(code) : Sixteenth::blank,
              own.foreground);
        if (own.flags & cellflag::underline)
            box(x, y + height() - 2, width(), 1, own.foreground);
    }
};

// What the model is told: a row as units, each one cell or a pair.
struct Unit {
    Cell a;
    // Says outright that a and b are one character. The painter is not told, so a pairing mistake
    // on its side shows up as a difference.
    bool pair = false;
    Cell b{};
};

Cell cell(std::uint8_t byte, std::uint8_t fg = 7, std::uint8_t bg = 0, std::uint8_t flags = 0)
{
    return Cell{byte, fg, bg, flags};
}

std::vector<Cell> cells_of(const std::vector<Unit>& units)
{
    std::vector<Cell> row;
    for (const Unit& u : units) {
        row.push_back(u.a);
        if (u.pair)
            row.push_back(u.b);
    }
    return row;
}

// The model's background and ink of a cell under look: blinking cells are
// steady in the "on" phase, hidden in the "off" one, or on a bright
// background with iCE colours.
void look_of(const Cell& c, const ansi::Look& look, std::uint8_t* background, bool* ink)
{
    // With iCE colours a blinking cell keeps its ink in both phases and its background moves from,
    // say, 2 to 10; one that is already bright stays as it is.
    const bool blink = c.flags & cellflag::blink;
    *background = blink && look.ice && c.background < 8 ? static_cast<std::uint8_t>(c.background + 8) : c.background;
    *ink = !(c.flags & cellflag::conceal) && !(blink && !look.ice && !look.blink_on);
}

Framebuffer model_row(const testsupport::FontDrive& fonts, const ansi::Look& look, const std::vector<Unit>& units,
                      int y)
{
    Model m{fonts, look, Framebuffer{}};
    int column = 0;
    for (const Unit& u : units) {
        std::uint8_t bg;
        bool ink;
        look_of(u.a, look, &bg, &ink);
        if (!u.pair) {
            m.single(u.a, column++, y, bg, ink);
            continue;
        }
        m.half(u.a, u.b, 0, column++, y, bg, ink);
        // Asked again for the second half, because each half has its own flags: in the sampler a
        // half blinks beside one that is steady.
        look_of(u.b, look, &bg, &ink);
        m.half(u.a, u.b, 1, column++, y, bg, ink);
    }
    return m.screen;
}

class AnsiPainter : public testsupport::FontsOpenTest {
protected:
    AnsiPainter() : FontsOpenTest(29) {}
    void check(const std::vector<Unit>& units, const ansi::Look& look, const std::string& name, int y = 32)
    {
        SCOPED_TRACE(name);
        cleardevice();
        const std::vector<Cell> row = cells_of(units);
        ansi::paint_row(row, y, look);
        EXPECT_TRUE(testsupport::same_screen(platform::framebuffer(), model_row(*fonts, look, units, y), name));
    }
};

// A row of everything a cell can be.
std::vector<Unit> sampler()
{
    // Neighbours matter, since the painter sees a flat row. A lone high byte must be followed by a
    // byte that cannot complete a Big5 character: B3 stands before a space and B1 before '9', both
    // below 40 hex. With 'Z' after B1 the two would become a pair and the model, told otherwise,
    // would disagree. The list makes 28 cells, 224 pixels wide at 15 dots and 336 at 24.
    return {
        {cell('A', 15, 1)},
        {cell(0xA4, 14, 4), true, cell(0xA4, 14, 4)},                      // 中, one colour
        {cell(0xA4, 12, 0), true, cell(0xE5, 10, 1)},                      // 文, two colours
        {cell(0xA2, 7, 0), true, cell(0x77, 7, 0)},                        // ─ joins
        {cell(0xA2, 11, 0), true, cell(0x69, 13, 5)},                      // █ two colours, joined halves
        {cell(0xF9, 7, 0), true, cell(0xFE, 7, 0)},                        // ▓ shade
        {cell(0xF9, 7, 0), true, cell(0xF9, 7, 0)},                        // ═ ETEN
        {cell(0xA2, 7, 0), true, cell(0xA8, 7, 0)},                        // ◢
        {cell('q', 10, 0, cellflag::line_drawing)},                         // ─ in DEC line drawing
        {cell('x', 10, 0, cellflag::line_drawing)},
        {cell(0xB3, 7, 0)},                                                 // │ alone: code page 437
        {cell(' ', 7, 6)},
        {cell(0xB1, 7, 2)},                                                 // ▒
        {cell('9', 7, 9)},                                                  // a bright background
        {cell('Z', 9, 0, cellflag::conceal)},
        {cell('U', 14, 0, cellflag::underline)},
        {cell(0xA4, 14, 0, cellflag::underline), true, cell(0xA4, 14, 0)}, // the left half underlined
        {cell('B', 12, 3, cellflag::blink)},
        {cell(0xA4, 6, 2, cellflag::blink), true, cell(0xE5, 6, 2)},       // half blinking
    };
}

TEST_F(AnsiPainter, EveryKindOfCellAt15Dots)
{
    // Eight looks in all. The name carries the settings, as in cells-15-join-ice-off, so that a
    // failure tells which look it was.
    for (const bool join : {true, false})
        for (const bool ice : {false, true})
            for (const bool on : {true, false}) {
                ansi::Look look;
                look.join = join;
                look.ice = ice;
                look.blink_on = on;
                check(sampler(), look,
                      std::string("cells-15") + (join ? "-join" : "") + (ice ? "-ice" : "") + (on ? "" : "-off"));
            }
}

// A reversed underlined cell (black on grey) over a black row: the
// underline must show, in black with grey under it, not on the cell's last
// row, where it would run into the black below.
TEST_F(AnsiPainter, AnUnderlineHasTheCellsBackgroundUnderIt)
{
    for (const int dots : {15, 24}) {
        SCOPED_TRACE(dots);
        ansi::Look look;
        look.dots = dots;
        const int height = dots == 24 ? 24 : 16;
        cleardevice();
        const std::vector<Cell> row{cell(' ', 0, 7, cellflag::underline)};
        ansi::paint_row(row, 0, look);
        const Framebuffer& screen = platform::framebuffer();
        for (int y = 0; y < height; ++y)
            EXPECT_EQ(screen.at(3, y), y == height - 2 ? 0x0 : 0x7) << "pixel row " << y;
        EXPECT_EQ(screen.at(3, height), 0x0);
    }
}

TEST_F(AnsiPainter, EveryKindOfCellAt24Dots)
{
    ansi::Look look;
    look.dots = 24;
    std::vector<Unit> units = sampler();
    check(units, look, "cells-24", 48);
    // The last column's single-byte glyph reaches past the screen's edge.
    std::vector<Unit> edge(52, Unit{cell(' ')});
    // After 52 blanks this is column 52, the last of the 53, with its left edge at pixel 624.
    edge.push_back(Unit{cell('W', 15, 4)});
    check(edge, look, "edge-24");
}

TEST_F(AnsiPainter, CodePage437PairsNothing)
{
    ansi::Look look;
    look.cp437 = true;
    // A4 A4 would be one Big5 character without cp437; as four single units the model draws each
    // byte from the single-byte font.
    check({{cell(0xA4)}, {cell(0xA4)}, {cell(0xDB, 4, 0)}, {cell(0xDB, 4, 0)}}, look, "cp437");
}

TEST_F(AnsiPainter, APartOfARowAndAPairCutByIt)
{
    ansi::Look look;
    const std::vector<Unit> units = {{cell('a')}, {cell(0xA4, 12, 1), true, cell(0xA4, 12, 1)}, {cell('b')},
                                     {cell('c')}};
    const std::vector<Cell> row = cells_of(units);
    cleardevice();
    ansi::paint_row(row, 0, look, 2, 2); // the second half of 中
    // The model paints the whole row, and the cells expected to stay untouched are then blacked
    // out. What is left is pixels 8 to 23, both halves of the pair in columns 1 and 2, though the
    // painter was asked for column 2 alone. 'b' in column 3 is among the blacked-out cells.
    Framebuffer want = model_row(*fonts, look, units, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            want.at(x, y) = 0; // 'a' is left alone
    for (int y = 0; y < 16; ++y)
        for (int x = 24; x < 40; ++x)
            want.at(x, y) = 0;
    EXPECT_TRUE(testsupport::same_screen(platform::framebuffer(), want, "part"));
}

TEST(AnsiGrid, CellsOfBothSets)
{
    EXPECT_EQ(ansi::grid_of(15).cell_width, 8);
    EXPECT_EQ(ansi::grid_of(15).cell_height, 16);
    // 80 cells of 8 pixels make 640. At 24 dots 53 cells of 12 make 636, and a 54th would end at
    // 648.
    EXPECT_EQ(ansi::grid_of(15).columns, 80);
    EXPECT_EQ(ansi::grid_of(24).cell_width, 12);
    EXPECT_EQ(ansi::grid_of(24).cell_height, 24);
    EXPECT_EQ(ansi::grid_of(24).columns, 53);
}

} // namespace
