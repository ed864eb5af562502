#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ansi/screen.hpp"

namespace {

using ansi::Cell;
using ansi::LineFeed;
using ansi::Screen;
namespace cellflag = ansi::cellflag;

// A row as its bytes, trailing spaces dropped.
std::string text_of(const Screen& s, int r)
{
    std::string out;
    for (const Cell& c : s.row(r))
        out += static_cast<char>(c.byte);
    // A row of nothing but spaces gives npos, and npos + 1 is 0, so the result is the empty
    // string.
    return out.substr(0, out.find_last_not_of(' ') + 1);
}

// The rows from the top down to the last that holds anything.
std::vector<std::string> rows_of(const Screen& s)
{
    std::vector<std::string> rows;
    for (int r = 0; r < s.rows(); ++r)
        rows.push_back(text_of(s, r));
    // Empty rows above text are kept, so a list such as "", "x" tells that the text stands in the
    // second row.
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
    return rows;
}

using Rows = std::vector<std::string>;

struct Case {
    const char* name;
    std::string bytes;
    Rows rows;
    // Both count from 0, while the sequences in the bytes count from 1: after ESC[2;3H the cursor
    // is at row 1, column 2.
    int row, column; // the cursor afterwards
};

// A fresh screen for each case, fed in one go and without finish, so a lead byte still waiting at
// the end is not in the rows.
void check(const std::vector<Case>& cases, LineFeed mode, int columns = 10, int rows = 5)
{
    for (const Case& c : cases) {
        Screen s(columns, rows, mode);
        s.feed(c.bytes);
        EXPECT_EQ(rows_of(s), c.rows) << c.name;
        EXPECT_EQ(s.cursor_row(), c.row) << c.name;
        EXPECT_EQ(s.cursor_column(), c.column) << c.name;
        // Holds for every case of every table, so a sequence that the screen does not know fails
        // here even if the rows come out right.
        EXPECT_EQ(s.skipped().count, 0u) << c.name << ": " << s.skipped().first;
    }
}

const std::string esc = "\x1b";
const std::string csi = esc + "[";

// On a screen of 10 columns and 5 rows, in a terminal's line-feed mode.
TEST(AnsiScreen, CursorMoves)
{
    // Cases are traced from the cursor, which stands after the last character written. In the
    // first, abc leaves column 3, two down and one right lead to row 2, column 4 for x, then one
    // up and three back from column 5 give row 1, column 2 for y. Moves past an edge stop there
    // instead of wrapping. A line feed keeps the column in this mode, so cd starts under column 2.
    check({
              {"up-down-forward-back", "abc" + csi + "2B" + csi + "C" + "x" + csi + "A" + csi + "3D" + "y",
               {"abc", "  y", "    x"}, 1, 3},
              {"moves-stop-at-the-edges", csi + "99A" + csi + "99D" + "a" + csi + "99B" + csi + "99C" + "b",
               {"a", "", "", "", "         b"}, 4, 9},
              {"next-and-previous-line", "ab" + csi + "2E" + "c" + csi + "F" + "d", {"ab", "d", "c"}, 1, 1},
              {"column-and-row", csi + "5G" + "a" + csi + "3d" + "b" + csi + "2`" + "c", {"    a", "", " c   b"}, 2, 2},
              {"position-h-and-f", csi + "2;3H" + "a" + csi + "4;1f" + "b" + csi + "H" + "c" + csi + ";2H" + "d",
               {"cd", "  a", "", "b"}, 0, 2},
              {"position-zero-is-one", csi + "0;0H" + "a", {"a"}, 0, 1},
              {"save-restore-position", "ab" + csi + "s" + csi + "3;5H" + "x" + csi + "u" + "c", {"abc", "", "    x"},
               0, 3},
              {"save-restore-with-esc-7-8", csi + "31m" + "a\x1b" "7" + csi + "0m" + csi + "3;3H\x1b" "8" + "b",
               {"ab"}, 0, 2},
              {"backspace-and-carriage-return", "abc\b\bx\ry", {"yxc"}, 0, 1},
              {"line-feed-moves-down-only", "ab\ncd", {"ab", "  cd"}, 1, 4},
              {"next-line-esc-e", "ab\x1b" "Ecd", {"ab", "cd"}, 1, 2},
              {"index-and-reverse-index", "a\x1b" "Db\x1b" "Mc", {"a c", " b"}, 0, 3},
          },
          LineFeed::terminal);
}

TEST(AnsiScreen, EraseAndEdit)
{
    // Erases include the cell under the cursor: from column 2, ESC[J leaves bb and ESC[1J clears
    // three cells. They leave the cursor where it is, except ESC[2J, which also homes it.
    // Inserting and deleting lines puts the cursor in the first column. Counts stop at the edge:
    // inserting 5 at column 8 pushes off just i and j. In insert mode xy moves abc along, and
    // after it is switched off z overwrites the a.
    check({
              {"erase-below", "aaaa\r\nbbbb\r\ncccc" + csi + "2;3H" + csi + "J", {"aaaa", "bb"}, 1, 2},
              {"erase-above", "aaaa\r\nbbbb\r\ncccc" + csi + "2;3H" + csi + "1J", {"", "   b", "cccc"}, 1, 2},
              {"erase-all-homes", "aaaa\r\nbbbb" + csi + "2J" + "x", {"x"}, 0, 1},
              {"erase-saved-lines-is-nothing", "ab" + csi + "3J", {"ab"}, 0, 2},
              {"erase-line-right-left-all",
               "abcdef" + csi + "3G" + csi + "K" + "\r\nabcdef" + csi + "3G" + csi + "1K" + "\r\nabcdef" + csi + "2K",
               {"ab", "   def"}, 2, 6},
              {"erase-characters", "abcdef" + csi + "2G" + csi + "3X", {"a   ef"}, 0, 1},
              {"erase-characters-stops-at-the-edge", "abcdef" + csi + "5G" + csi + "99X", {"abcd"}, 0, 4},
              {"insert-characters", "abcdef" + csi + "2G" + csi + "2@", {"a  bcdef"}, 0, 1},
              {"insert-pushes-off-the-end", "abcdefghij" + csi + "9G" + csi + "5@", {"abcdefgh"}, 0, 8},
              {"delete-characters", "abcdef" + csi + "2G" + csi + "2P", {"adef"}, 0, 1},
              {"insert-lines", "a\r\nb\r\nc" + csi + "2H" + csi + "L", {"a", "", "b", "c"}, 1, 0},
              {"delete-lines", "a\r\nb\r\nc\r\nd" + csi + "2;3H" + csi + "2M", {"a", "d"}, 1, 0},
              {"insert-mode", "abc\r" + csi + "4hxy" + csi + "4lz", {"xyzbc"}, 0, 3},
              {"fill-with-e", "ab\x1b#8", {"EEEEEEEEEE", "EEEEEEEEEE", "EEEEEEEEEE", "EEEEEEEEEE", "EEEEEEEEEE"}, 0,
               0},
          },
          LineFeed::terminal);
}

TEST(AnsiScreen, ScrollingAndMargins)
{
    // ESC[2;4r makes rows 1 to 3 the region. A line feed on its last row drops "2" and moves "3"
    // and "4" up, while "1" and "5" outside stay put. Setting margins homes the cursor, but a top
    // below the bottom is ignored whole, so c then follows ab. In origin mode row 2 of the region
    // is row 2 of the screen counted from 0, and row 9 is held at the bottom margin.
    check({
              {"line-feed-at-the-bottom-scrolls", "1\r\n2\r\n3\r\n4\r\n5\r\n6", {"2", "3", "4", "5", "6"}, 4, 1},
              {"margins-scroll-between-them", "1\r\n2\r\n3\r\n4\r\n5" + csi + "2;4r" + csi + "4;1H\n" + "x",
               {"1", "3", "4", "x", "5"}, 3, 1},
              {"margins-home-the-cursor", "ab" + csi + "2;4r" + "c", {"cb"}, 0, 1},
              {"reverse-index-at-the-top-scrolls-down", "1\r\n2" + csi + "H\x1bM" + "0", {"0", "1", "2"}, 0, 1},
              {"scroll-up-and-down", "1\r\n2\r\n3" + csi + "S" + csi + "2T", {"", "", "2", "3"}, 2, 1},
              {"origin-mode-counts-from-the-top-margin", csi + "2;4r" + csi + "?6h" + csi + "2;2H" + "x" + csi +
                                                                "9;1H" + "y",
               {"", "", " x", "y"}, 3, 1},
              {"up-stops-at-the-top-margin", csi + "3;5r" + csi + "5;1H" + csi + "9A" + "x", {"", "", "x"}, 2, 1},
              {"bad-margins-are-nothing", "ab" + csi + "4;2r" + "c", {"abc"}, 0, 3},
          },
          LineFeed::terminal);
}

// A restored cursor under origin mode stays within the margins: saved at
// the top of the screen, restored under margins of 5 to 10, it is at the
// top margin and its report says row 1, never -3.
TEST(AnsiScreen, OriginModeKeepsTheCursorWithinTheMargins)
{
    const struct {
        std::string bytes;
        std::string report;
    } cases[] = {
        {csi + "H" + csi + "s" + csi + "5;10r" + csi + "?6h" + csi + "u", "\x1b[1;1R"},
        {csi + "24;80H" + csi + "s" + csi + "5;10r" + csi + "?6h" + csi + "u", "\x1b[6;80R"},
        {csi + "5;10r" + csi + "?6h" + esc + "7" + csi + "r" + csi + "15;20r" + esc + "8", "\x1b[1;1R"},
        {csi + "5;10r" + csi + "?6h" + csi + "99;99H", "\x1b[6;80R"},
        {csi + "5;10r" + csi + "?6h" + csi + "99d" + csi + "9A", "\x1b[1;1R"},
    };
    for (const auto& c : cases) {
        Screen s(80, 24, LineFeed::terminal);
        std::string answer;
        s.on_answer = [&](std::string_view a) { answer = a; };
        s.feed(c.bytes + csi + "6n");
        EXPECT_EQ(answer, c.report) << testing::PrintToString(c.bytes);
    }
}

// Random moves, margins, origin mode, saves and restores: after each, the
// cursor report says where the cursor is, counted from the top margin
// under origin mode, always on the screen, and under origin mode the
// cursor is within the margins.
TEST(AnsiScreen, EveryCursorReportSaysWhereTheCursorIs)
{
    constexpr int columns = 20, rows = 12;
    std::mt19937 random(20270101);
    const auto number = [&](int high) { return std::to_string(std::uniform_int_distribution<int>(0, high)(random)); };
    const std::vector<std::function<std::string()>> steps = {
        [&] { return csi + number(rows + 3) + ";" + number(columns + 3) + "H"; },
        [&] { return csi + number(rows + 3) + "d"; },
        [&] { return csi + number(columns + 3) + "G"; },
        [&] { return csi + number(rows + 3) + "r"; },
        [&] { return csi + number(rows + 3) + ";" + number(rows + 3) + "r"; },
        [&] { return csi + "r"; },
        [&] { return csi + "?6h"; },
        [&] { return csi + "?6l"; },
        [&] { return csi + "s"; },
        [&] { return csi + "u"; },
        [&] { return esc + "7"; },
        [&] { return esc + "8"; },
        [&] { return csi + "?1049h"; },
        [&] { return csi + "?1049l"; },
        [&] { return csi + "?1048h"; },
        [&] { return csi + "?1048l"; },
        [&] { return csi + number(rows + 3) + std::string(1, "ABEFCD"[random() % 6]); },
        [&] { return std::string(1, "\n\r\b\t"[random() % 4]); },
        [&] { return esc + (random() % 2 ? "M" : "D"); },
        [&] { return random() % 2 ? esc + "E" : std::string("x"); },
        [&] { return csi + number(3) + std::string(1, "LMST"[random() % 4]); },
        [&] { return csi + "2J"; },
        [&] { return esc + "c"; },
    };
    Screen s(columns, rows, LineFeed::terminal);
    std::string answer;
    s.on_answer = [&](std::string_view a) { answer = a; };
    int top = 0, bottom = rows - 1; // the margins, as the test keeps them
    std::string sent;
    for (int i = 0; i < 20000; ++i) {
        const std::string step = steps[random() % steps.size()]();
        sent += step;
        if (step == esc + "c") {
            top = 0;
            bottom = rows - 1;
        } else if (step.back() == 'r') {
            int t = 0, b = 0;
            const int fields = std::sscanf(step.c_str(), "\x1b[%d;%d", &t, &b);
            const int new_top = std::max(1, fields >= 1 ? t : 1) - 1;
            const int new_bottom = std::min(rows, fields == 2 && b != 0 ? b : rows) - 1;
            if (new_top < new_bottom) {
                top = new_top;
                bottom = new_bottom;
            }
        }
        s.feed(step + csi + "6n");
        int r = 0, c = 0;
        ASSERT_EQ(std::sscanf(answer.c_str(), "\x1b[%d;%dR", &r, &c), 2) << testing::PrintToString(answer);
        const bool origin = s.modes().origin;
        SCOPED_TRACE(testing::PrintToString(sent.substr(sent.size() > 200 ? sent.size() - 200 : 0)));
        ASSERT_GE(r, 1);
        ASSERT_LE(r, rows);
        ASSERT_GE(c, 1);
        ASSERT_LE(c, columns);
        ASSERT_EQ(c, s.cursor_column() + 1);
        ASSERT_EQ(r, s.cursor_row() - (origin ? top : 0) + 1);
        if (origin) {
            ASSERT_GE(s.cursor_row(), top);
            ASSERT_LE(s.cursor_row(), bottom);
        }
    }
}

TEST(AnsiScreen, WrapWaitsForTheNextCharacter)
{
    // After the tenth character the cursor still reports column 9 and a wrap is pending; the next
    // character carries it out. A carriage return or a move drops it, so a full row followed by CR
    // LF leaves no empty row. In the move case D goes to column 8, and x replaces the 8 there.
    check({
              {"exactly-a-row-then-cr-lf-makes-no-blank-row", "0123456789\r\nab", {"0123456789", "ab"}, 1, 2},
              {"the-next-character-wraps", "0123456789ab", {"0123456789", "ab"}, 1, 2},
              {"the-cursor-stays-in-the-last-column", "0123456789", {"0123456789"}, 0, 9},
              {"a-move-cancels-the-wrap", "0123456789" + csi + "D" + "x", {"01234567x9"}, 0, 9},
              {"no-wrap-overwrites-the-last-column", csi + "?7l" + "0123456789abc", {"012345678c"}, 0, 9},
              {"wrap-at-the-bottom-scrolls", csi + "5;1H" + "0123456789x", {"", "", "", "0123456789", "x"}, 4, 1},
          },
          LineFeed::terminal);
}

TEST(AnsiScreen, DoubleByteCharactersAtTheRightEdge)
{
    // Both halves are A4, so the byte alone does not tell a lead from a trail. What counts is how
    // the row pairs up to that point: after 01 and four characters, column 9 holds a trail and
    // nothing waits; after nine digits it is a lead, which is held back until the next byte
    // decides.
    const std::string zhong = "\xA4\xA4"; // 中
    check({
              // A lead in the last column with the byte that completes it:
              // the character goes whole to the next row.
              {"lead-in-the-last-column-goes-whole", "012345678" + zhong, {"012345678", zhong}, 1, 2},
              // A colour change between the halves keeps it waiting.
              {"a-colour-between-the-halves", "012345678\xA4" + csi + "31m\xA4", {"012345678", zhong}, 1, 2},
              // A byte that completes nothing leaves the lead in its column.
              {"lead-then-a-byte-that-completes-nothing", "012345678\xA4!", {"012345678\xA4", "!"}, 1, 1},
              {"lead-then-carriage-return", "012345678\xA4\r", {"012345678\xA4"}, 0, 0},
              // The second half of a character in the last column is no lead.
              {"trail-in-the-last-column-stays", "01" + zhong + zhong + zhong + zhong,
               {"01" + zhong + zhong + zhong + zhong}, 0, 9},
              {"pair-ends-in-the-last-column", "01234567" + zhong + "x", {"01234567" + zhong, "x"}, 1, 1},
              {"lead-held-at-the-end", "012345678\xA4", {"012345678"}, 0, 9},
          },
          LineFeed::terminal);
    // The waiting lead is written when the stream ends.
    Screen s(10, 5, LineFeed::terminal);
    // Until finish the held lead is in no cell, as the case lead-held-at-the-end shows.
    s.feed("012345678\xA4");
    s.finish();
    EXPECT_EQ(text_of(s, 0), "012345678\xA4");
}

TEST(AnsiScreen, TrailTestWhenTheCharacterBeforeIsWhole)
{
    // 0 中 中 中 中 then 中: columns 1-8 hold four characters, column 9
    // gets a lead (the fifth's), which wraps with its trail.
    Screen s(10, 5, LineFeed::terminal);
    // 0, 1 and four characters fill all ten columns, so the next lead meets a full row and starts
    // row 1, with its trail beside it.
    s.feed("01\xA4\xA4\xA4\xA4\xA4\xA4\xA4\xA4\xA4\xA4");
    EXPECT_EQ(rows_of(s), (Rows{"01\xA4\xA4\xA4\xA4\xA4\xA4\xA4\xA4", "\xA4\xA4"}));
}

TEST(AnsiScreen, ABytePairsWithTheLeadThatIsLeft)
{
    // 中 A4A4, one column back, a: A4 61 is 兀; pairing is the painter's.
    Screen s(10, 5, LineFeed::terminal);
    // The cursor goes from column 2 to column 1, where a replaces the trail and the lead is left
    // standing.
    s.feed("\xA4\xA4" + csi + "D" + "a");
    EXPECT_EQ(text_of(s, 0), "\xA4" "a");
    EXPECT_TRUE(ansi::pairs_at(s.row(0), 0));
    EXPECT_FALSE(ansi::pairs_at(s.row(0), 1));
    // Greedy from the row's start: A4 A4 A4 is one character and a byte.
    s.feed("\r\n\xA4\xA4\xA4!");
    EXPECT_TRUE(ansi::pairs_at(s.row(1), 0));
    // Columns 1 and 2 are A4 A4 as well and would pair if looked at alone, but column 1 is already
    // taken as the trail of column 0.
    EXPECT_FALSE(ansi::pairs_at(s.row(1), 1));
    EXPECT_FALSE(ansi::pairs_at(s.row(1), 2));
    // Line drawing never pairs.
    s.feed("\r\n\xA4\x1b(0q\x1b(B");
    // q is 71 hex, which could be the second byte of a Big5 character; the line-drawing flag on
    // its cell is what stops the pairing.
    EXPECT_FALSE(ansi::pairs_at(s.row(2), 0));
}

// Big5 as BBSes write it (Big5-UAO): every lead 0x81-0xFE with every trail
// 0x40-0x7E, 0xA1-0xFE is one character, whether the eight font files hold
// it or not, so that what follows a code they lack still pairs as written.
TEST(AnsiScreen, EveryLeadOfBig5UaoPairsAndTheTextAfterItStaysWhole)
{
    // Which cells begin a character: 1 a pair's lead, 0 a byte alone, - a
    // pair's trail.
    const auto starts = [](const std::string& bytes) {
        Screen s(80, 5, LineFeed::terminal);
        s.feed(bytes);
        std::string out;
        for (std::size_t c = 0; c < bytes.size(); ++c) {
            const bool lead = ansi::pairs_at(s.row(0), static_cast<int>(c));
            out += lead ? "1-" : "0";
            c += lead ? 1 : 0;
        }
        return out;
    };
    struct Pairing {
        const char* name;
        std::string bytes;
        std::string starts;
    };
    const Pairing cases[] = {
        // 参 (a simplified character, lead 83) before 中文測試，
        {"83-before-big5", "\x83\xF2\xA4\xA4\xA4\xE5\xB4\xFA\xB8\xD5\xA1\x43", "1-1-1-1-1-1-"},
        // A nickname of ☁☁☁☂ (9D), then ASCII.
        {"9d-nickname", "\x9D\xBA\x9D\xBA\x9D\xBA\x9D\xBC:hi", "1-1-1-1-000"},
        {"first-and-last-lead", "\x81\x40\xFE\xFE" "a", "1-1-0"},
        {"every-trail-range-edge", "\xA0\x40\xA0\x7E\xA0\xA1\xA0\xFE", "1-1-1-1-"},
        // ETEN's and UAO's leads FA-FE, and A3C0 and C8D4, which the
        // eight files lack too.
        {"fa-fe-and-the-holes", "\xFA\x40\xFE\xA1\xA3\xC0\xC8\xD4" "x", "1-1-1-1-0"},
        // What does not pair: lead 80 or FF, trails 7F, 80, A0, FF, and
        // control bytes.
        {"no-pairs", "\x80\x40\xFF\x40\x81\x7F\x81\x80\x81\xA0\x81\xFF", "000000000000"},
    };
    for (const Pairing& c : cases)
        EXPECT_EQ(starts(c.bytes), c.starts) << c.name;
    // A UAO lead in the last column goes whole to the next row with its
    // trail.
    check({{"uao-lead-in-the-last-column", "012345678\x9D\xBA" "a", {"012345678", "\x9D\xBA" "a"}, 1, 3}},
          LineFeed::terminal);
}

TEST(AnsiScreen, TabStops)
{
    // With 12 columns the default stop is column 8, and a tab beyond the last stop goes to column
    // 11. ESC[3g clears every stop, ESC H sets one at the cursor and ESC[g clears the one there.
    // In the last case the stops are 2 and 5: two tabs back from column 8 reach 2, and the tab
    // after a leads to 5.
    check({
              {"every-eight-then-the-last-column", "a\tb\tc", {"a       b  c"}, 0, 11},
              {"set-and-clear", csi + "3g" + csi + "4G\x1bH\rx\ty\r" + csi + "4G" + csi + "g\r\tz",
               {"x  y       z"}, 0, 11},
              {"back-and-forward-tabs", csi + "3g" + csi + "3G\x1bH" + csi + "6G\x1bH" + csi + "9G" + csi + "2Z" +
                                            "a" + csi + "I" + "b",
               {"  a  b"}, 0, 6},
          },
          LineFeed::terminal, 12, 3);
}

TEST(AnsiScreen, FilesReturnToTheFirstColumnAndEndAtCtrlZ)
{
    Screen s(10, 5, LineFeed::file);
    // cd starts in column 0 because a line feed in file mode also returns. Ctrl-Z ends the screen
    // for good: neither the rest of this call nor a later one is drawn.
    s.feed("ab\ncd\x1a" "ef");
    EXPECT_EQ(rows_of(s), (Rows{"ab", "cd"}));
    EXPECT_TRUE(s.ended());
    s.feed("gh");
    EXPECT_EQ(rows_of(s), (Rows{"ab", "cd"}));

    // A sequence cut by the mark is skipped; the rest is not looked at.
    Screen cut(10, 5, LineFeed::file);
    // The mark comes inside ESC[3, which is then counted as skipped, and 1mb after it is dropped.
    cut.feed("a" + csi + "3\x1a" "1mb");
    EXPECT_EQ(rows_of(cut), (Rows{"a"}));
    EXPECT_EQ(cut.skipped().count, 1u);

    // In a terminal SUB cancels and draws nothing.
    Screen t(10, 5, LineFeed::terminal);
    // Here SUB ends just the sequence, so 1mb is ordinary text and is drawn.
    t.feed("a" + csi + "3\x1a" "1mb");
    EXPECT_EQ(rows_of(t), (Rows{"a1mb"}));
    EXPECT_FALSE(t.ended());

    // In a file other C0 bytes and DEL are characters, as art has them;
    // in a terminal they are nothing.
    Screen glyphs(10, 5, LineFeed::file);
    // The length is given with the bytes, so the string is built by count and not up to a NUL.
    glyphs.feed(std::string("\x01\x03\x07\x0e\x7f", 5));
    EXPECT_EQ(text_of(glyphs, 0), std::string("\x01\x03\x07\x0e\x7f", 5));
    Screen none(10, 5, LineFeed::terminal);
    none.feed(std::string("\x01\x03\x07\x7f" "a", 5));
    EXPECT_EQ(text_of(none, 0), "a");

    // Tabs of width 0 make HT a character in a file.
    Screen tabs(10, 5, LineFeed::file, 0);
    // The last constructor argument is the tab width; with 0 the byte 09 takes a cell like the
    // other controls.
    tabs.feed("a\tb");
    EXPECT_EQ(text_of(tabs, 0), "a\tb");
}

struct Colours {
    int foreground, background, flags;
};

// The colours are read from a written x, so each case also shows that the rendition reaches the
// cells. Reverse is already worked into the two colours and is not among the flags.
Colours colours_of(const std::string& sgr)
{
    Screen s(10, 2, LineFeed::terminal);
    s.feed(sgr + "x");
    const Cell& c = s.at(0, 0);
    return {c.foreground, c.background, c.flags};
}

TEST(AnsiScreen, GraphicRenditionToVgaColours)
{
    // ANSI counts red as 1 and blue as 4 and VGA the other way round, so the lowest and the third
    // bit change places: 33 is 3 in ANSI and 6 in VGA. Bold adds 8 to the foreground after
    // reversing: 1;32;45;7 turns 2 on 5 into 5 on 2, then 13 on 2. A bright code belongs to its
    // colour instead, so 91;7 gives background 12. In 38;5;196;32 the 5 must not be read as blink.
    const struct {
        std::string sgr;
        Colours want;
    } cases[] = {
        {"", {7, 0, 0}},
        {csi + "31;44m", {4, 1, 0}},     // ANSI red on blue is VGA 4 on 1
        {csi + "1;33m", {14, 0, 0}},     // bold brown is yellow
        {csi + "7m", {0, 7, 0}},
        {csi + "1;32;45;7m", {13, 2, 0}}, // bold stays with the foreground
        {csi + "3m", {0, 7, 0}},         // standout, as screen has it
        {csi + "3;23m", {7, 0, 0}},
        {csi + "2m", {8, 0, 0}},         // dim grey is dark grey
        {csi + "1;2;31m", {4, 0, 0}},
        {csi + "93;104m", {14, 9, 0}},   // bright colours
        {csi + "91;7m", {0, 12, 0}},
        {csi + "5m", {7, 0, cellflag::blink}},
        {csi + "5;25m", {7, 0, 0}},
        {csi + "8m", {7, 0, cellflag::conceal}},
        {csi + "4m", {7, 0, cellflag::underline}},
        {csi + "4;24m", {7, 0, 0}},
        {csi + "38;5;196;32m", {2, 0, 0}},      // 256 colours passed over whole
        {csi + "38;2;1;2;3;48;5;4;33m", {6, 0, 0}},
        {csi + "38:5:196;34m", {1, 0, 0}},      // with sub-parameters
        {csi + "31;42;39;49m", {7, 0, 0}},
        {csi + "1;31;0;36m", {3, 0, 0}},
        {csi + "31m" + csi + "m", {7, 0, 0}},
        {csi + "31m\x1b" "7" + csi + "m\x1b" "8", {4, 0, 0}},
    };
    for (const auto& c : cases) {
        const Colours got = colours_of(c.sgr);
        EXPECT_EQ(got.foreground, c.want.foreground) << c.sgr.substr(1);
        EXPECT_EQ(got.background, c.want.background) << c.sgr.substr(1);
        EXPECT_EQ(got.flags, c.want.flags) << c.sgr.substr(1);
    }
}

TEST(AnsiScreen, ErasesFillInTheCurrentBackground)
{
    Screen s(10, 3, LineFeed::terminal);
    // Row 0 is filled from column 3 on in blue, row 1 whole with red and blue reversed, and row 2
    // in its first three cells in green.
    s.feed("abc" + csi + "44m" + csi + "K" + csi + "31;7m\r\n" + csi + "2K\r\n" + csi + "0;42m" + csi + "3X");
    EXPECT_EQ(s.at(0, 2).background, 0);
    EXPECT_EQ(s.at(0, 3).background, 1);
    EXPECT_EQ(s.at(0, 9).background, 1);
    // Reversed, the background is the foreground colour.
    EXPECT_EQ(s.at(1, 0).background, 4);
    EXPECT_EQ(s.at(1, 0).byte, ' ');
    EXPECT_EQ(s.at(2, 2).background, 2);
    EXPECT_EQ(s.at(2, 3).background, 0);
    // Scrolled: the new bottom row in the current background.
    s.feed(csi + "S");
    // The former row 1 is now at the top with its red background, and the row that came in below
    // is green all along.
    EXPECT_EQ(s.at(0, 0).background, 4);
    EXPECT_EQ(s.at(1, 0).background, 2);
    EXPECT_EQ(s.at(1, 3).background, 0);
    EXPECT_EQ(s.at(2, 5).background, 2);
}

TEST(AnsiScreen, LineDrawingInG0AndThroughShiftOut)
{
    Screen s(10, 3, LineFeed::terminal);
    // ESC(0 loads the drawing set where it is used at once; ESC)0 loads the second place, which
    // takes effect between 0E and 0F. The a before 0E therefore stays a letter although the
    // drawing set has a glyph for it.
    s.feed("\x1b(0lqk\x1b(Bq\r\n\x1b)0a\x0eqx\x0fq");
    // The cells keep the letters as they were sent; the flag says they are drawings, and
    // line_drawing_glyph gives the code page 437 byte, such as C4 for q.
    EXPECT_EQ(text_of(s, 0), "lqkq");
    EXPECT_TRUE(s.at(0, 0).flags & cellflag::line_drawing);
    EXPECT_TRUE(s.at(0, 2).flags & cellflag::line_drawing);
    EXPECT_FALSE(s.at(0, 3).flags & cellflag::line_drawing);
    EXPECT_FALSE(s.at(1, 0).flags & cellflag::line_drawing);
    EXPECT_TRUE(s.at(1, 1).flags & cellflag::line_drawing);
    EXPECT_TRUE(s.at(1, 2).flags & cellflag::line_drawing);
    EXPECT_FALSE(s.at(1, 3).flags & cellflag::line_drawing);
    // Letters outside the drawing set stay letters.
    s.feed("\x1b(0A");
    EXPECT_FALSE(s.at(1, 4).flags & cellflag::line_drawing);
    EXPECT_EQ(ansi::line_drawing_glyph('q'), 0xC4);
    EXPECT_EQ(ansi::line_drawing_glyph('x'), 0xB3);
    EXPECT_EQ(ansi::line_drawing_glyph('l'), 0xDA);
    EXPECT_EQ(ansi::line_drawing_glyph('a'), 0xB1);
}

TEST(AnsiScreen, ModesAndTheAlternateScreen)
{
    Screen s(10, 3, LineFeed::terminal);
    // Only some of these modes show in modes(); the rest, such as mouse reporting, must be taken
    // without counting as skipped.
    s.feed(csi + "?1h" + csi + "?25l" + csi + "?2004h\x1b=" + csi + "?1000h" + csi + "34h" + csi + "?12;1006h");
    EXPECT_TRUE(s.modes().application_cursor);
    EXPECT_FALSE(s.modes().cursor_visible);
    EXPECT_TRUE(s.modes().bracketed_paste);
    EXPECT_TRUE(s.modes().application_keypad);
    EXPECT_EQ(s.skipped().count, 0u) << "other modes are accepted";
    s.feed(csi + "?1l" + csi + "?25h" + csi + "?2004l\x1b>");
    EXPECT_FALSE(s.modes().application_cursor || !s.modes().cursor_visible || s.modes().bracketed_paste ||
                 s.modes().application_keypad);

    for (const char* mode : {"1049", "1047", "47"}) {
        Screen a(10, 3, LineFeed::terminal);
        a.feed("main" + csi + "2;2H");
        // The alternate screen comes up empty, but the cursor stays at row 1, column 1, which is
        // why the text there begins with a space.
        a.feed(csi + "?" + mode + "h" + "alt");
        EXPECT_TRUE(a.modes().alternate) << mode;
        EXPECT_EQ(text_of(a, 0), "") << mode;
        EXPECT_EQ(text_of(a, 1), " alt") << mode;
        // Scrolls the alternate screen, to show that main is untouched when it returns.
        a.feed("\r\n\r\n\r\n");
        a.feed(csi + "?" + mode + "l");
        EXPECT_FALSE(a.modes().alternate) << mode;
        EXPECT_EQ(rows_of(a), Rows{"main"}) << mode;
        // The cursor is checked for 1049 alone, which brings back the place it had before the
        // switch.
        if (std::string(mode) == "1049") {
            EXPECT_EQ(a.cursor_row(), 1);
            EXPECT_EQ(a.cursor_column(), 1);
        }
    }
}

// DECCOLM, either way: a VT100 clears the screen, resets the margins and
// homes the cursor, and conformance tests start their screens with it. The
// screen keeps its width.
TEST(AnsiScreen, ColumnModeClearsResetsTheMarginsAndHomes)
{
    for (const char* mode : {"h", "l"}) {
        Screen s(10, 4, LineFeed::terminal);
        s.feed("one\r\ntwo" + csi + "2;3r" + csi + "?6h" + csi + "2;5H" + csi + "?3" + mode);
        EXPECT_EQ(rows_of(s), Rows{}) << mode;
        EXPECT_EQ(s.cursor_row(), 0) << mode;
        EXPECT_EQ(s.cursor_column(), 0) << mode;
        EXPECT_EQ(s.columns(), 10) << mode;
        EXPECT_EQ(s.skipped().count, 0u) << mode;
        s.feed("a\r\nb\r\nc\r\nd\r\ne");
        EXPECT_EQ(rows_of(s), (Rows{"b", "c", "d", "e"})) << mode << ": the whole screen scrolls";
    }
}

// DECSCNM: a mode of the whole screen, which every row shows.
TEST(AnsiScreen, ReverseVideoIsAModeOfTheWholeScreen)
{
    Screen s(10, 3, LineFeed::terminal);
    s.feed("x");
    s.clear_changes();
    s.feed(csi + "?5h");
    EXPECT_TRUE(s.modes().reverse_video);
    for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(s.row_changed(r)) << r;
    EXPECT_EQ(s.at(0, 0), (Cell{'x', 7, 0, 0})) << "the cells keep their own colours";
    s.clear_changes();
    s.feed(csi + "?5h");
    EXPECT_FALSE(s.row_changed(0)) << "set again: nothing to repaint";
    s.feed(csi + "?5l");
    EXPECT_FALSE(s.modes().reverse_video);
    EXPECT_TRUE(s.row_changed(2));
    s.feed(csi + "?5h\x1b" + "c");
    EXPECT_FALSE(s.modes().reverse_video) << "a full reset ends it";
}

// A command run again on the same screen starts from a new screen's modes
// with the old text still there, on a row of its own.
TEST(AnsiScreen, ResetModesKeepsTheTextAndStartsANewRow)
{
    Screen s(10, 4, LineFeed::terminal);
    s.feed("main" + csi + "?1049h" + csi + "?1h" + csi + "?25l" + csi + "?2004h" + csi + "?5h" + csi + "4h\x1b=" + csi +
           "2;3r" + csi + "?6h" + csi + "31;44m\x1b(0" + "alt" + csi + "?7l" + "\x1b[12");
    s.clear_changes();
    s.reset_modes();
    EXPECT_EQ(s.modes(), ansi::Modes{});
    EXPECT_EQ(rows_of(s), Rows{"main"}) << "the main screen is back, its text kept";
    EXPECT_EQ(s.cursor_row(), 1);
    EXPECT_EQ(s.cursor_column(), 0);
    for (int r = 0; r < 4; ++r)
        EXPECT_TRUE(s.row_changed(r)) << r;
    s.feed("qq\r\na\r\nb\r\nc");
    EXPECT_EQ(rows_of(s), (Rows{"qq", "a", "b", "c"})) << "the pen, the character set and the margins as new";
    EXPECT_EQ(s.at(0, 0), (Cell{'q', 7, 0, 0}));

    // At a row's start already, the cursor stays.
    Screen start(10, 4, LineFeed::terminal);
    start.feed("x\r\n");
    start.reset_modes();
    EXPECT_EQ(start.cursor_row(), 1);
    EXPECT_EQ(start.cursor_column(), 0);
}

TEST(AnsiScreen, RowsScrolledOffTheTopAreHandedOn)
{
    Screen s(4, 3, LineFeed::file);
    std::vector<std::string> off;
    s.on_scroll_off = [&](std::span<const Cell> row, std::span<const ansi::Character>) {
        std::string t;
        for (const Cell& c : row)
            t += static_cast<char>(c.byte);
        off.push_back(t);
    };
    s.feed("a\nb\nc\nd\n");
    EXPECT_EQ(off, (std::vector<std::string>{"a   ", "b   "}));
    EXPECT_EQ(s.lowest_row_used(), 1);
    // Not from the alternate screen, nor from margins below the top.
    s.feed(csi + "?1049h\n\n\n\n" + csi + "?1049l" + csi + "2;3r" + csi + "3H\n\n");
    EXPECT_EQ(off.size(), 2u);
    // With the top margin at the top they are.
    s.feed(csi + "1;2r" + csi + "2Hx\n");
    EXPECT_EQ(off.size(), 3u);
}

TEST(AnsiScreen, TheLowestRowUsed)
{
    // -1 stands for no row at all. Cursor moves and line feeds do not count, and a blank cell
    // counts when its background is not black. In the last case six lines on five rows scroll
    // twice, leaving 3, 4, 5 and 6 in rows 0 to 3.
    const struct {
        std::string bytes;
        int lowest;
    } cases[] = {
        {"", -1},
        {"\n\n", -1},
        {"a\n\nb\n", 2},
        {csi + "2J", -1},            // erased in black: nothing to see
        {csi + "44m" + csi + "2J", 4}, // erased in blue
        {csi + "3;1Hx" + csi + "H", 2},
        {"1\n2\n3\n4\n5\n6\n", 3}, // scrolled: the rows move up with their text
    };
    for (const auto& c : cases) {
        Screen s(10, 5, LineFeed::file);
        s.feed(c.bytes);
        EXPECT_EQ(s.lowest_row_used(), c.lowest) << c.bytes;
    }
}

TEST(AnsiScreen, ReportsAreAnsweredOnlyWhenSomeoneListens)
{
    Screen s(10, 5, LineFeed::terminal);
    std::vector<std::string> answers;
    s.on_answer = [&](std::string_view a) { answers.emplace_back(a); };
    s.feed(csi + "3;4H" + csi + "6n" + csi + "c" + csi + "0c" + csi + "5n" + csi + ">c");
    EXPECT_EQ(answers, (std::vector<std::string>{"\x1b[3;4R", "\x1b[?1;2c", "\x1b[?1;2c", "\x1b[0n"}));
    EXPECT_EQ(s.skipped().count, 0u);

    Screen file(10, 5, LineFeed::file);
    file.feed(csi + "6n" + csi + "c");
    EXPECT_EQ(file.skipped().count, 0u);
}

TEST(AnsiScreen, TitlesAndTheBell)
{
    Screen s(10, 5, LineFeed::terminal);
    std::string title;
    int bells = 0;
    s.on_title = [&](std::string_view t) { title = t; };
    s.on_bell = [&] { ++bells; };
    s.feed("\x1b]0;a title\x07" "x\x07\x1b]2;\xA4\xA4\x1b\\");
    EXPECT_EQ(title, "\xA4\xA4");
    EXPECT_EQ(bells, 1);
    EXPECT_EQ(rows_of(s), Rows{"x"});
    EXPECT_EQ(s.skipped().count, 0u);
}

TEST(AnsiScreen, SkippedSequencesAreCountedWithTheFirstAndItsPlace)
{
    Screen s(80, 24, LineFeed::file);
    s.feed("ab\n" + csi + "8;30;100t" + "cd" + csi + "?5W" + "\x1bP1$r\x1b\\" + csi + "31;99m" + "\x1b%G" + csi +
           "12\x1b" + "e");
    // The seven are the t, the ?5W, the DCS string, the 99 in 31;99m, ESC%G, ESC[12 cut by the
    // next ESC, and ESC e.
    EXPECT_EQ(s.skipped().count, 7u);
    EXPECT_EQ(s.skipped().first, "ESC[8;30;100t");
    EXPECT_EQ(s.skipped().where.line, 2u);
    EXPECT_EQ(s.skipped().where.column, 1u);
    EXPECT_EQ(rows_of(s), (Rows{"ab", "cd"}));
    // An unknown code beside known ones: the known are carried out.
    EXPECT_EQ(s.at(1, 0).foreground, 7);
    s.feed("x");
    // The 31 was carried out although 99 beside it was skipped, and the colour lasts into the next
    // call.
    EXPECT_EQ(s.at(1, 2).foreground, 4);
}

TEST(AnsiScreen, FullResetClearsEverything)
{
    Screen s(10, 3, LineFeed::terminal);
    // ESC c comes while the drawing set is active; without a reset of the character sets the q
    // after it would carry the line-drawing flag.
    s.feed(csi + "31m" + csi + "2;3r" + csi + "?25l" + "abc\x1b(0\x1b" "c" + "q");
    EXPECT_EQ(rows_of(s), Rows{"q"});
    EXPECT_EQ(s.at(0, 0).foreground, 7);
    EXPECT_EQ(s.at(0, 0).flags, 0);
    EXPECT_TRUE(s.modes().cursor_visible);
    s.feed("\n\n\n");
    EXPECT_EQ(s.cursor_row(), 2) << "margins are gone";
}

TEST(AnsiScreen, ChangedRows)
{
    Screen s(10, 4, LineFeed::terminal);
    // Called first so that the marks below come from the bytes fed and not from setting up the
    // screen.
    s.clear_changes();
    s.feed(csi + "3;1Hx");
    // Just the row written to is marked: the cursor left row 0, and that alone changes nothing
    // there.
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(s.row_changed(r), r == 2) << r;
    s.clear_changes();
    // The cursor is on the bottom row, so the line feed scrolls, and every row may now show
    // something else.
    s.feed(csi + "4H\n");
    for (int r = 0; r < 4; ++r)
        EXPECT_TRUE(s.row_changed(r)) << "a scroll changes them all: " << r;
}

} // namespace
