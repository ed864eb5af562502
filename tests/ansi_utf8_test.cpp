// The screen reading UTF-8 as programs in a UTF-8 locale write it: the
// columns each character takes, what its cells hold and draw, what a copy
// gives back, and what moves, erases and overwrites do to characters of
// two cells. Widths and Big5 codes are written out here, from glibc's
// C.UTF-8 and the Big5 charts, not asked of the code under test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ansi/characters.hpp"
#include "ansi/painter.hpp"
#include "ansi/screen.hpp"
#include "platform/screen/framebuffer.hpp"
#include "platform/screen/graphics.hpp"
#include "tests/support/fontsopen.hpp"
#include "tests/support/screencompare.hpp"
#include "tests/support/screenmodel.hpp"

namespace {

using ansi::Cell;
using ansi::Character;
namespace cellflag = ansi::cellflag;

// What a character is drawn with.
enum class Glyph {
    cp437,    // value: the code page 437 byte, one cell
    narrowed, // value: the Big5 code whose glyph is folded into one cell
    big5,     // value: the Big5 code, two cells
    box,      // two cells, no Big5 form
    question, // one cell '?': no glyph, or unprintable
    joined,   // width 0: joined to the character before, no cell
};

struct Row {
    const char* text; // one character, UTF-8
    int width;        // wcwidth in C.UTF-8
    Glyph glyph;
    unsigned value;
    const char* copied = nullptr; // what a copy gives when not text itself
};

const std::vector<Row> table{
    {"A", 1, Glyph::cp437, 'A'},
    {"é", 1, Glyph::cp437, 0x82},
    {"±", 1, Glyph::cp437, 0xF1},
    {"°", 1, Glyph::cp437, 0xF8},
    {"α", 1, Glyph::cp437, 0xE0},
    {"ß", 1, Glyph::cp437, 0xE1},
    {"·", 1, Glyph::cp437, 0xFA},
    {"─", 1, Glyph::cp437, 0xC4},
    {"│", 1, Glyph::cp437, 0xB3},
    {"┌", 1, Glyph::cp437, 0xDA},
    {"═", 1, Glyph::cp437, 0xCD},
    {"╞", 1, Glyph::cp437, 0xC6},
    {"█", 1, Glyph::cp437, 0xDB},
    {"▒", 1, Glyph::cp437, 0xB1},
    {"♥", 1, Glyph::cp437, 0x03},
    {"⌂", 1, Glyph::cp437, 0x7F},
    {"—", 1, Glyph::narrowed, 0xA158},
    {"“", 1, Glyph::narrowed, 0xA1A7},
    {"”", 1, Glyph::narrowed, 0xA1A8},
    {"…", 1, Glyph::narrowed, 0xA14B},
    {"○", 1, Glyph::cp437, 0x09}, // the PC's symbols for the controls are code page 437 too
    {"←", 1, Glyph::cp437, 0x1B},
    {"●", 1, Glyph::narrowed, 0xA1B4},
    {"╭", 1, Glyph::narrowed, 0xA27E},
    {"▁", 1, Glyph::narrowed, 0xA262},
    {"▂", 1, Glyph::narrowed, 0xA263},
    {"▃", 1, Glyph::narrowed, 0xA264},
    {"※", 1, Glyph::narrowed, 0xA1B0},
    {"◎", 1, Glyph::narrowed, 0xA1B7},
    {"€", 1, Glyph::narrowed, 0xA3E1},
    {"┏", 1, Glyph::narrowed, 0xA27A}, // heavy lines: only the tables have them
    {"┄", 1, Glyph::narrowed, 0xA14C},
    {"Я", 1, Glyph::narrowed, 0xC854},
    {"ä", 1, Glyph::cp437, 0x84}, // the tables have it too (A0C6): code page 437 comes first
    {"中", 2, Glyph::big5, 0xA4A4},
    {"ㄅ", 2, Glyph::big5, 0xA374},
    {"\u3000", 2, Glyph::big5, 0xA140}, // the ideographic space
    {"ア", 2, Glyph::big5, 0xC77C},
    {"简", 2, Glyph::big5, 0x8AE9},            // a simplified character: a lead below A1
    {"\U0001F600", 2, Glyph::box, 0},          // an emoji: Big5 has none
    {"\u0301", 0, Glyph::joined, 0},           // combining acute
    {"\u200B", 0, Glyph::joined, 0},           // zero width space
    {"\u0378", -1, Glyph::question, '?'},      // unassigned
    {"\u0085", -1, Glyph::question, '?', "?"}, // a C1 control: shown and copied as '?'
};

char32_t code_of(const char* text)
{
    const auto* b = reinterpret_cast<const unsigned char*>(text);
    if (b[0] < 0x80)
        return b[0];
    if (b[0] < 0xE0)
        return static_cast<char32_t>((b[0] & 0x1F) << 6 | (b[1] & 0x3F));
    if (b[0] < 0xF0)
        return static_cast<char32_t>((b[0] & 0x0F) << 12 | (b[1] & 0x3F) << 6 | (b[2] & 0x3F));
    return static_cast<char32_t>((b[0] & 0x07) << 18 | (b[1] & 0x3F) << 12 | (b[2] & 0x3F) << 6 | (b[3] & 0x3F));
}

ansi::Screen& utf8_screen(ansi::Screen& s)
{
    s.set_utf8(true);
    return s;
}

std::string row_text(const ansi::Screen& s, int r, int first = 0, int last = 79)
{
    return ansi::copied_text(s.row(r), s.characters(r), first, last);
}

TEST(AnsiUtf8, TheWidthTable)
{
    for (const Row& row : table) {
        SCOPED_TRACE(row.text);
        const char32_t c = code_of(row.text);
        EXPECT_EQ(ansi::program_width(c), row.width);

        // Between "x" and "y": y's column says how many cells it took.
        ansi::Screen s(80, 24, ansi::LineFeed::terminal);
        utf8_screen(s).feed(std::string("x") + row.text + "y");
        const int cells = row.glyph == Glyph::joined ? 0 : row.glyph == Glyph::big5 || row.glyph == Glyph::box ? 2 : 1;
        EXPECT_EQ(s.at(0, 1 + cells).byte, 'y');
        EXPECT_EQ(s.cursor_column(), 2 + cells);
        const Cell& first = s.at(0, 1);
        const Character& character = s.characters(0)[1];
        switch (row.glyph) {
        case Glyph::cp437:
        case Glyph::question:
            EXPECT_EQ(first.byte, row.value);
            EXPECT_EQ(first.flags & cellflag::utf8_cell, cellflag::single);
            EXPECT_EQ(character.narrow, 0);
            break;
        case Glyph::narrowed:
            EXPECT_EQ(first.flags & cellflag::utf8_cell, cellflag::single);
            EXPECT_EQ(character.narrow, row.value);
            break;
        case Glyph::big5:
        case Glyph::box:
            EXPECT_EQ(first.flags & cellflag::utf8_cell, cellflag::left_half);
            EXPECT_EQ(s.at(0, 2).flags & cellflag::utf8_cell, cellflag::right_half);
            EXPECT_EQ(first.byte << 8 | s.at(0, 2).byte, row.value);
            EXPECT_TRUE(ansi::pairs_at(s.row(0), 1));
            EXPECT_FALSE(ansi::pairs_at(s.row(0), 0));
            break;
        case Glyph::joined:
            EXPECT_EQ(s.at(0, 0).byte, 'x');
            EXPECT_EQ(s.characters(0)[0].mark_count, 1);
            break;
        }
        // The copy is the characters as they came.
        EXPECT_EQ(row_text(s, 0, 0, 1 + cells), std::string("x") + (row.copied ? row.copied : row.text) + "y");
    }
}

TEST(AnsiUtf8, OneCellCharactersNeverPairByTheirBytes)
{
    // ñ is code page 437's A4: two of them are not Big5's 中.
    ansi::Screen s(80, 24, ansi::LineFeed::terminal);
    utf8_screen(s).feed("ññ中");
    EXPECT_EQ(s.at(0, 0).byte, 0xA4);
    EXPECT_EQ(s.at(0, 1).byte, 0xA4);
    EXPECT_FALSE(ansi::pairs_at(s.row(0), 0));
    EXPECT_TRUE(ansi::pairs_at(s.row(0), 2));
    EXPECT_EQ(row_text(s, 0), "ññ中" + std::string(76, ' '));
}

TEST(AnsiUtf8, MalformedBytesAreEachAQuestionMark)
{
    struct Case {
        std::string bytes;
        std::string shown; // the cells' bytes
    };
    const std::vector<Case> cases{
        {"a\x80z", "a?z"},           // a stray continuation byte
        {"a\xE4\xB8z", "a?z"},       // a character cut short by an ASCII byte
        {"a\xE4\xB8\x1b[mz", "a?z"}, // ... and by a sequence
        {"a\xC0\xAFz", "a??z"},      // an overlong form: neither byte begins one
        {"a\xFFz", "a?z"},
        {"a\xED\xA0\x80z", "a???z"},    // a surrogate
        {"a\xE4\xB8\xAD", "a\xA4\xA4"}, // whole: 中
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        ansi::Screen s(80, 24, ansi::LineFeed::terminal);
        utf8_screen(s).feed(c.bytes);
        std::string shown;
        for (int col = 0; col < static_cast<int>(c.shown.size()); ++col)
            shown += static_cast<char>(s.at(0, col).byte);
        EXPECT_EQ(shown, c.shown);
    }
    // A character cut by the end of one piece is completed by the next.
    ansi::Screen s(80, 24, ansi::LineFeed::terminal);
    utf8_screen(s).feed("\xE4");
    s.feed("\xB8");
    s.feed("\xAD!");
    EXPECT_EQ(row_text(s, 0, 0, 2), "中!");
    EXPECT_EQ(s.cursor_column(), 3);
}

TEST(AnsiUtf8, ATwoCellCharacterInTheLastColumnGoesWholeToTheNextRow)
{
    ansi::Screen s(80, 24, ansi::LineFeed::terminal);
    utf8_screen(s).feed(std::string(79, '.') + "中x");
    EXPECT_EQ(s.at(0, 79).byte, ' ');
    EXPECT_TRUE(ansi::pairs_at(s.row(1), 0));
    EXPECT_EQ(s.at(1, 2).byte, 'x');
    // Exactly filling the row: the wrap waits, as for any character.
    ansi::Screen t(80, 24, ansi::LineFeed::terminal);
    utf8_screen(t).feed(std::string(78, '.') + "中");
    EXPECT_EQ(t.cursor_row(), 0);
    EXPECT_EQ(t.cursor_column(), 79);
    t.feed("\r\n");
    EXPECT_EQ(t.cursor_row(), 1);
    // Without autowrap it has nowhere to go and is dropped.
    ansi::Screen u(80, 24, ansi::LineFeed::terminal);
    utf8_screen(u).feed("\x1b[?7l" + std::string(79, '.') + "中");
    EXPECT_EQ(u.at(0, 79).byte, ' ');
    EXPECT_EQ(u.at(1, 0).byte, ' ');
    EXPECT_EQ(u.cursor_column(), 79);
}

TEST(AnsiUtf8, WritingOverHalfACharacterBlanksTheWholeOfIt)
{
    // Over the right half, over the left half, and a two-cell character
    // over the right half of one and the left half of the next.
    struct Case {
        const char* bytes;
        const char* copied;
        std::vector<int> blanks; // columns made one-cell spaces
    };
    const std::vector<Case> cases{
        {"中文\x1b[1;2Hx", " x文", {0}},
        {"中文\x1b[1;3Hx", "中x ", {3}},
        {"中文\x1b[1;2H字", " 字 ", {0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        ansi::Screen s(80, 24, ansi::LineFeed::terminal);
        utf8_screen(s).feed(c.bytes);
        EXPECT_EQ(row_text(s, 0, 0, 3), c.copied);
        for (const int col : c.blanks) {
            EXPECT_EQ(s.at(0, col).byte, ' ') << col;
            EXPECT_EQ(s.at(0, col).flags & cellflag::utf8_cell, cellflag::single) << col;
        }
    }
}

TEST(AnsiUtf8, MarksJoinTheCharacterBefore)
{
    ansi::Screen s(80, 24, ansi::LineFeed::terminal);
    // After a one-cell character, after a two-cell one, after one in the
    // last column (the wrap pending), and at the start of a row, where
    // there is nothing to join and it is dropped.
    utf8_screen(s).feed("e\u0301中\u0301\u0302\u0303z\x1b[1;80Ha\u0308\r\n\u0301b");
    EXPECT_EQ(row_text(s, 0, 0, 3), "e\u0301中\u0301\u0302z"); // past two marks they are dropped
    EXPECT_EQ(row_text(s, 0, 79, 79), "a\u0308");
    EXPECT_EQ(row_text(s, 1, 0, 0), "b");
    EXPECT_EQ(s.at(0, 3).byte, 'z');
}

TEST(AnsiUtf8, CharactersMoveWithTheirCells)
{
    // Scrolling hands them on with the row; insert and delete of characters
    // and rows take them along; erases make them spaces.
    ansi::Screen s(10, 3, ansi::LineFeed::terminal);
    utf8_screen(s);
    std::vector<std::string> off;
    s.on_scroll_off = [&](std::span<const Cell> row, std::span<const Character> characters) {
        off.push_back(ansi::copied_text(row, characters, 0, static_cast<int>(row.size()) - 1));
    };
    s.feed("—中—\r\n“二”\r\n○三○\r\n");
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0], "—中—      ");
    EXPECT_EQ(row_text(s, 0, 0, 9), "“二”      ");
    s.feed("\x1b[1;1H\x1b[2@");
    EXPECT_EQ(row_text(s, 0, 0, 9), "  “二”    ");
    s.feed("\x1b[1P");
    EXPECT_EQ(row_text(s, 0, 0, 9), " “二”     ");
    s.feed("\x1b[L");
    EXPECT_EQ(row_text(s, 1, 0, 9), " “二”     ");
    s.feed("\x1b[2;3H\x1b[K");
    EXPECT_EQ(row_text(s, 1, 0, 9), " “        ");
    s.feed("\x1b[3;1H\x1b[2X"); // half of 三 erased: the other half shows blank
    EXPECT_EQ(row_text(s, 2, 0, 9), "   ○      ");
    // A cut half shows and copies as a space.
    s.feed("\x1b[1;1H一二\x1b[1;1H\x1b[P");
    EXPECT_EQ(row_text(s, 0, 0, 9), " 二       ");
    // The alternate screen keeps its own, and the main screen's come back.
    s.feed("\x1b[?1049h字");
    EXPECT_EQ(row_text(s, 0, 0, 1), "字");
    s.feed("\x1b[?1049l");
    EXPECT_EQ(row_text(s, 0, 0, 9), " 二       ");
}

TEST(AnsiUtf8, LineDrawingStillDrawsAndCopiesAsTheLines)
{
    ansi::Screen s(80, 24, ansi::LineFeed::terminal);
    utf8_screen(s).feed("\x1b(0lqk\x1b(Bq");
    EXPECT_TRUE(s.at(0, 0).flags & cellflag::line_drawing);
    EXPECT_EQ(row_text(s, 0, 0, 3), "┌─┐q");
}

TEST(AnsiUtf8, TheBig5ScreenIsAsItWas)
{
    ansi::Screen s(80, 24, ansi::LineFeed::terminal);
    s.feed("\xA4\xA4\xE4\xB8\xAD");
    EXPECT_TRUE(s.characters(0).empty());
    EXPECT_TRUE(ansi::pairs_at(s.row(0), 0));
    EXPECT_EQ(s.at(0, 2).byte, 0xE4);
    EXPECT_EQ(s.at(0, 2).flags, 0);
}

// ---- Pixels: each kind of cell against the font files' bytes. ----

class AnsiUtf8Painter : public testsupport::FontsOpenTest {
protected:
    AnsiUtf8Painter() : FontsOpenTest(41) { }

    // Sets pixel (x, y) of the model to colour where bit c of the
    // record's row r is set.
    bool bit(const std::string& name, int record, int r, int c)
    {
        const auto& file = testsupport::font_file(name);
        const std::string& bytes = fonts->bytes(name.c_str());
        const auto at = static_cast<std::size_t>(record * file.record_bytes() + r * (file.width / 8) + c / 8);
        return (static_cast<unsigned char>(bytes[at]) & (0x80u >> (c % 8))) != 0;
    }
};

TEST_F(AnsiUtf8Painter, EachKindOfCellAt15And24Dots)
{
    for (const int dots : {15, 24}) {
        SCOPED_TRACE(dots);
        const int width = dots == 24 ? 12 : 8;
        const int height = dots == 24 ? 24 : 16;
        const std::string suffix = dots == 24 ? ".24" : ".15";
        ansi::Look look;
        look.dots = dots;
        // é, —, ▁ (joined through the 16th row), 中, an emoji, '?'.
        ansi::Screen s(80, 24, ansi::LineFeed::terminal);
        utf8_screen(s).feed("\x1b[1;33;44mé—▁中\U0001F600\u0378");
        cleardevice();
        const int y = 48;
        ansi::paint_row(s.row(0), s.characters(0), y, look);

        // Painted in order, each cell's background and then its glyph, as
        // a 24-dot single-byte glyph reaches 4 columns into the next cell,
        // whose background covers them.
        platform::Framebuffer model{};
        const auto background = [&](int column, int cells) {
            for (int c = column * width; c < (column + cells) * width; ++c)
                for (int r = 0; r < height; ++r)
                    model.at(c, y + r) = 1;
        };
        const auto set = [&](int x, int r) { model.at(x, y + r) = 14; };
        const auto single = [&](unsigned byte, int column) {
            background(column, 1);
            for (int r = 0; r < (dots == 24 ? 24 : 15); ++r)
                for (int c = 0; c < (dots == 24 ? 16 : 8); ++c)
                    if (bit("ASCFONT" + suffix, static_cast<int>(byte), r, c))
                        set(column * width + c, r);
        };
        // A double-byte record folded: cell column k is set where record
        // column 2k or 2k + 1 is; with join, the 16th row repeats the 15th.
        const auto narrowed = [&](int lead, int trail, int column, bool join) {
            background(column, 1);
            const auto place = testsupport::big5record(lead, trail);
            ASSERT_TRUE(place);
            const int rows = dots == 24 ? 24 : 15;
            for (int r = 0; r < rows + (join && dots == 15 ? 1 : 0); ++r)
                for (int k = 0; k < width; ++k)
                    if (bit(place->stem + suffix, place->record, std::min(r, rows - 1), 2 * k) ||
                        bit(place->stem + suffix, place->record, std::min(r, rows - 1), 2 * k + 1))
                        set(column * width + k, r);
        };
        const auto whole = [&](int lead, int trail, int column) {
            background(column, 2);
            const auto place = testsupport::big5record(lead, trail);
            ASSERT_TRUE(place);
            for (int r = 0; r < (dots == 24 ? 24 : 15); ++r)
                for (int c = 0; c < 2 * width; ++c)
                    if (bit(place->stem + suffix, place->record, r, c))
                        set(column * width + c, r);
        };
        // The box: an outline a pixel inside the glyph's square of two
        // cells (16x15 or 24x24).
        const auto box = [&](int column) {
            background(column, 2);
            const int inset = 1;
            const int bottom = dots == 24 ? 22 : 13;
            const int x = column * width;
            for (int c = inset; c < 2 * width - inset; ++c) {
                set(x + c, inset);
                set(x + c, bottom);
            }
            for (int r = inset; r <= bottom; ++r) {
                set(x + inset, r);
                set(x + 2 * width - 1 - inset, r);
            }
        };
        single(0x82, 0);
        narrowed(0xA1, 0x58, 1, false);
        narrowed(0xA2, 0x62, 2, true);
        whole(0xA4, 0xA4, 3);
        box(5);
        single('?', 7);
        // The blank cell after it covers what reached into it.
        for (int c = 8 * width; c < 9 * width; ++c)
            for (int r = 0; r < height; ++r)
                model.at(c, y + r) = 0;
        EXPECT_TRUE(testsupport::same_screen(platform::framebuffer(), model, "utf8-cells-" + std::to_string(dots)));
    }
}

} // namespace
