// big5vga-term's parts for a daily BBS client, alone: mouse reports as
// xterm writes them, colour text from cells, links on the screen, what a
// paste sends, the window's title and the colour paste's key.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ansi/screen.hpp"
#include "platform/window/windowkeys.hpp"
#include "tools/term/charset.hpp"
#include "tools/term/colourtext.hpp"
#include "tools/term/links.hpp"
#include "tools/term/mouse.hpp"
#include "tools/term/options.hpp"
#include "tools/term/pastetext.hpp"
#include "tools/term/title.hpp"
#include "tools/term/view.hpp"

namespace {

using termtool::MouseAction;
using termtool::MouseEvent;

ansi::Modes mouse_modes(const std::string& sequences)
{
    ansi::Screen screen(80, 24, ansi::LineFeed::terminal);
    screen.feed(sequences);
    return screen.modes();
}

// Each report written out from xterm's ctlseqs: the code, then column and
// row from 1, each + 32 in the default form.
struct MouseCase {
    const char* modes;
    MouseEvent event;
    const char* report;
};

constexpr unsigned ctrl = platform::key_ctrl;
constexpr unsigned alt = platform::key_alt;
constexpr unsigned shift = platform::key_shift;

const MouseCase mouse_cases[] = {
    // No mode: nothing.
    {"", {MouseAction::press, 0, 0, 0, 0}, ""},
    // X10: presses only, without modifiers.
    {"\x1b[?9h", {MouseAction::press, 0, ctrl, 4, 9}, "\x1b[M *%"},
    {"\x1b[?9h", {MouseAction::release, 0, 0, 4, 9}, ""},
    {"\x1b[?9h", {MouseAction::motion, 0, 0, 4, 9}, ""},
    // 1000: presses and releases (button 3), the modifiers, the wheel.
    {"\x1b[?1000h", {MouseAction::press, 0, 0, 0, 0}, "\x1b[M !!"},
    {"\x1b[?1000h", {MouseAction::press, 2, 0, 23, 79}, "\x1b[M\"p8"},
    {"\x1b[?1000h", {MouseAction::release, 2, 0, 23, 79}, "\x1b[M#p8"},
    {"\x1b[?1000h", {MouseAction::press, 1, ctrl, 1, 1}, "\x1b[M\x31\"\""},
    {"\x1b[?1000h", {MouseAction::press, 0, alt | ctrl, 1, 1}, "\x1b[M\x38\"\""},
    {"\x1b[?1000h", {MouseAction::press, 0, shift, 1, 1}, "\x1b[M$\"\""},
    {"\x1b[?1000h", {MouseAction::wheel, 0, 0, 2, 3}, "\x1b[M`$#"},
    {"\x1b[?1000h", {MouseAction::wheel, 1, ctrl, 2, 3}, "\x1b[Mq$#"},
    {"\x1b[?1000h", {MouseAction::motion, 0, 0, 2, 3}, ""},
    // 1002: motion with a button held; 1003: any motion (button 3).
    {"\x1b[?1002h", {MouseAction::motion, 0, 0, 2, 3}, "\x1b[M@$#"},
    {"\x1b[?1002h", {MouseAction::motion, 3, 0, 2, 3}, ""},
    {"\x1b[?1003h", {MouseAction::motion, 3, 0, 2, 3}, "\x1b[MC$#"},
    {"\x1b[?1003h", {MouseAction::motion, 2, alt, 2, 3}, "\x1b[MJ$#"},
    // Setting a mode replaces the one before; resetting ends them.
    {"\x1b[?1003h\x1b[?1000h", {MouseAction::motion, 3, 0, 2, 3}, ""},
    {"\x1b[?1002h\x1b[?1000l", {MouseAction::press, 0, 0, 2, 3}, ""},
    // 1006: decimal, M or m, the release keeps its button.
    {"\x1b[?1000;1006h", {MouseAction::press, 0, 0, 23, 79}, "\x1b[<0;80;24M"},
    {"\x1b[?1000;1006h", {MouseAction::release, 2, ctrl, 0, 0}, "\x1b[<18;1;1m"},
    {"\x1b[?1000;1006h", {MouseAction::wheel, 1, 0, 4, 5}, "\x1b[<65;6;5M"},
    {"\x1b[?1003;1006h", {MouseAction::motion, 3, 0, 4, 5}, "\x1b[<35;6;5M"},
    // 1015: decimal with the default form's + 32 and release.
    {"\x1b[?1000;1015h", {MouseAction::press, 1, 0, 9, 19}, "\x1b[33;20;10M"},
    {"\x1b[?1000;1015h", {MouseAction::release, 1, 0, 9, 19}, "\x1b[35;20;10M"},
    // 1005 is not taken: the default form stays; 1006 reset goes back to it.
    {"\x1b[?1000;1005h", {MouseAction::press, 0, 0, 0, 0}, "\x1b[M !!"},
    {"\x1b[?1000;1006h\x1b[?1006l", {MouseAction::press, 0, 0, 0, 0}, "\x1b[M !!"},
};

TEST(Mouse, ReportsAreWrittenAsXtermWritesThem)
{
    for (const MouseCase& c : mouse_cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.modes)));
        EXPECT_EQ(termtool::mouse_report(mouse_modes(c.modes), c.event), c.report);
    }
}

std::vector<ansi::Cell> row_of(const std::string& bytes, std::uint8_t foreground = 7, std::uint8_t background = 0,
                               std::uint8_t flags = 0)
{
    std::vector<ansi::Cell> row;
    for (const char c : bytes)
        row.push_back(ansi::Cell{static_cast<std::uint8_t>(c), foreground, background, flags});
    return row;
}

std::vector<ansi::Cell> joined(std::vector<ansi::Cell> a, const std::vector<ansi::Cell>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(ColourText, WritesOnlyTheChangesAndEndsEachLineReset)
{
    termtool::Charset big5(termtool::Encoding::big5);
    const termtool::CellsToUtf8 to_utf8 = [&](std::span<const ansi::Cell> row, int first, int last) {
        return big5.cells_to_utf8(row, first, last);
    };
    struct Case {
        const char* what;
        std::vector<ansi::Cell> row;
        std::string text;
        int simplified;
    };
    using ansi::cellflag::blink;
    using ansi::cellflag::underline;
    const Case cases[] = {
        {"plain", row_of("ab  "), "\x1b[mab\x1b[m", 0},
        {"nothing", row_of("   "), "", 0},
        // VGA 14 is bright yellow (ANSI 33 bold), 1 blue (ANSI 44).
        {"bright on blue, then only the foreground changes", joined(row_of("A", 14, 1), row_of("B", 15, 1)),
         "\x1b[m\x1b[1;33;44mA\x1b[37mB\x1b[m", 0},
        {"bold turned off starts again from nothing", joined(row_of("A", 12, 0), row_of("B", 4, 0)),
         "\x1b[m\x1b[1;31mA\x1b[0;31mB\x1b[m", 0},
        {"back to the default look", joined(row_of("A", 2, 0), row_of("B")), "\x1b[m\x1b[32mA\x1b[mB\x1b[m", 0},
        {"attributes and a bright background", row_of("x", 7, 9, blink | underline), "\x1b[m\x1b[4;5;104mx\x1b[m", 0},
        // Spaces in a colour are art, kept; only the default ones at the
        // end go.
        {"coloured spaces", joined(row_of("  ", 7, 4), row_of("  ")), "\x1b[m\x1b[41m  \x1b[m", 0},
        // 中 as two cells of two colours: its lead's colour, counted.
        {"a two-colour character", joined(row_of("\xa4", 14, 0), row_of("\xa4", 12, 0)),
         "\x1b[m\x1b[1;33m\xe4\xb8\xad\x1b[m", 1},
        {"a one-colour character", row_of("\xa4\xa4", 10, 0), "\x1b[m\x1b[1;32m\xe4\xb8\xad\x1b[m", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int simplified = 0;
        EXPECT_EQ(termtool::colour_line(c.row, 0, static_cast<int>(c.row.size()) - 1, to_utf8, &simplified), c.text);
        EXPECT_EQ(simplified, c.simplified);
    }
}

// The view's selection as colour text, in Big5 and on a UTF-8 screen, where
// the characters are those written (é has no Big5 code).
TEST(ColourText, TheViewsSelectionIsCopiedWithItsColours)
{
    termtool::Charset big5(termtool::Encoding::big5);
    const auto to_utf8 = [&](std::span<const ansi::Cell> row, int first, int last) {
        return big5.cells_to_utf8(row, first, last);
    };
    struct Case {
        bool utf8;
        const char* bytes;
        std::string text;
    };
    for (const Case& c :
         {Case{false, "\x1b[1;33m\xa4\xa4\x1b[m ab\r\n\x1b[41mx",
               "\x1b[m\x1b[1;33m\xe4\xb8\xad\x1b[m ab\x1b[m\n\x1b[m\x1b[41mx\x1b[m"},
          Case{true, "\x1b[1;33m\xe4\xb8\xad\x1b[m \xc3\xa9", "\x1b[m\x1b[1;33m\xe4\xb8\xad\x1b[m \xc3\xa9\x1b[m"}}) {
        SCOPED_TRACE(c.utf8 ? "UTF-8" : "Big5");
        termtool::View view(ansi::Look{}, c.utf8);
        view.screen().feed(c.bytes);
        view.select_from({0, 0});
        view.select_to({c.utf8 ? 0 : 1, c.utf8 ? 3 : 0});
        int simplified = 0;
        EXPECT_EQ(view.selected_colour_text(to_utf8, &simplified), c.text);
        EXPECT_EQ(simplified, 0);
    }
}

TEST(Links, AreFoundAroundTheCellClicked)
{
    struct Case {
        std::string text;
        std::size_t at;
        std::string link;
    };
    const std::string row_end = std::string(70, ' ') + "see http:/";
    const Case cases[] = {
        {"go to http://bbs.example.org/x?a=1&b=2 now", 10, "http://bbs.example.org/x?a=1&b=2"},
        {"go to http://bbs.example.org/x?a=1&b=2 now", 6, "http://bbs.example.org/x?a=1&b=2"},
        {"go to http://bbs.example.org/x?a=1&b=2 now", 5, ""},
        {"go to http://bbs.example.org/x?a=1&b=2 now", 39, ""},
        {"HTTPS://Example.com/A.", 3, "HTTPS://Example.com/A"},
        {"(see ftp://ftp.example.org/pub/),", 10, "ftp://ftp.example.org/pub/"},
        {"read it at www.example.com/path!?", 14, "http://www.example.com/path"},
        {"read it at www.example.com/path!?", 31, ""},
        // A link that runs over the end of a row, clicked on either row.
        {row_end + "/example.com/long " + std::string(62, ' '), 75, "http://example.com/long"},
        {row_end + "/example.com/long " + std::string(62, ' '), 85, "http://example.com/long"},
        // No other scheme, no scheme without a host, no www. inside a word.
        {"file:///etc/passwd", 3, ""},
        {"javascript:alert(1)", 3, ""},
        {"mailto:a@example.com", 3, ""},
        {"http:// nothing", 2, ""},
        {"awww.example.com", 5, ""},
        // A double-byte character ends a link: its bytes are masked.
        {"http://example.com\x80\x80tail", 3, "http://example.com"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " at " + std::to_string(c.at));
        EXPECT_EQ(termtool::link_at(c.text, c.at), c.link);
    }
}

// The view's text for links: a link beside Big5 text whose trail byte is
// ASCII (B3 5C, B3 61) starts at its scheme or www., the character's bytes
// never part of it.
TEST(Links, AreFoundOnTheViewBesideDoubleByteCharacters)
{
    termtool::View view(ansi::Look{});
    view.screen().feed("\xb3\x5chttp://a.example/\xa4\xa4 x\r\n\xb3"
                       "awww.b.example");
    const std::string text = view.link_text();
    ASSERT_EQ(text.size(), 80u * 24u);
    EXPECT_EQ(termtool::link_at(text, 5), "http://a.example/");
    EXPECT_EQ(termtool::link_at(text, 0), "");
    EXPECT_EQ(termtool::link_at(text, 80 + 4), "http://www.b.example");
    EXPECT_EQ(termtool::link_at(text, 80 + 1), "");
}

// On a UTF-8 screen the characters written count, not the Big5 glyphs
// their cells are drawn with.
TEST(Links, AreFoundOnAUtf8View)
{
    termtool::View view(ansi::Look{}, true);
    view.screen().feed("\xe4\xb8\xad\xe6\x96\x87http://c.example/\xe3\x80\x8d");
    const std::string text = view.link_text();
    ASSERT_EQ(text.size(), 80u * 24u);
    EXPECT_EQ(termtool::link_at(text, 6), "http://c.example/");
    EXPECT_EQ(termtool::link_at(text, 1), "");
}

TEST(Paste, PlainTextDropsWholeSequencesAndColourTextSendsTheEscapeKey)
{
    using termtool::PasteKind;
    struct Case {
        const char* what;
        std::string text;
        PasteKind kind;
        std::string sent;
    };
    const Case cases[] = {
        {"lines", "a\nb\r\nc\rd\te", PasteKind::plain, "a\rb\rc\rd\te"},
        {"control characters", std::string("a\x01\x7f\x00z", 5), PasteKind::plain, "az"},
        {"SGR", "\x1b[1;33mhi\x1b[m!", PasteKind::plain, "hi!"},
        {"OSC to BEL and to ST",
         "a\x1b]0;title\x07"
         "b\x1b]2;t\x1b\\c",
         PasteKind::plain, "abc"},
        {"two-byte sequences",
         "a\x1b"
         "7b\x1b(0c",
         PasteKind::plain, "abc"},
        {"an end of a bracket", "x\x1b[201~y", PasteKind::plain, "xy"},
        {"a cut sequence", "x\x1b[1;3", PasteKind::plain, "x"},
        {"colour", "\x1b[1;33mhi\x1b[m\n", PasteKind::colour, "\x15[1;33mhi\x15[m\r"},
        {"colour, other controls out", "\x1b[m\x07z", PasteKind::colour, "\x15[mz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(termtool::pasted_lines(c.text, c.kind, 0x15), c.sent);
    }
    EXPECT_EQ(termtool::pasted_lines("\x1b[m", PasteKind::colour, 0x18), "\x18[m");
}

TEST(Title, LeavesOutControlsAndStopsAt200Characters)
{
    termtool::Charset big5(termtool::Encoding::big5);
    EXPECT_EQ(termtool::window_title("bbs \xa4\xa4\xa4\xe5", big5), "bbs \xe4\xb8\xad\xe6\x96\x87");
    EXPECT_EQ(termtool::window_title("a\x1b[2Jb\x07\x7f"
                                     "c",
                                     big5),
              "a[2Jbc");
    EXPECT_EQ(termtool::window_title(std::string(300, 'x'), big5), std::string(200, 'x'));
    // Characters, not bytes: 210 of 中, two bytes each in Big5, three in UTF-8.
    std::string wide;
    for (int i = 0; i < 210; ++i)
        wide += "\xa4\xa4";
    std::string expected;
    for (int i = 0; i < 200; ++i)
        expected += "\xe4\xb8\xad";
    EXPECT_EQ(termtool::window_title(wide, big5), expected);
    termtool::Charset cp437(termtool::Encoding::cp437);
    EXPECT_EQ(termtool::window_title("\x82", cp437), "\xc3\xa9");
    // --encoding utf-8: the screen reads UTF-8 itself and hands on the
    // command's own bytes; a malformed byte and a C1 control are left out.
    termtool::Charset utf8(termtool::Encoding::utf8);
    EXPECT_EQ(termtool::window_title("bbs \xe4\xb8\xad\xff\xc2\x85—", utf8), "bbs \xe4\xb8\xad—");
}

TEST(Options, TheEscapeKeyIsAControlLetter)
{
    struct Case {
        const char* value;
        bool taken;
        char key;
    };
    for (const Case c :
         {Case{"^U", true, 0x15}, Case{"^X", true, 0x18}, Case{"^a", true, 0x01}, Case{"^Z", true, 0x1A},
          Case{"^[", false, 0}, Case{"U", false, 0}, Case{"^", false, 0}, Case{"^UU", false, 0}, Case{"", false, 0}}) {
        SCOPED_TRACE(c.value);
        termtool::Options options;
        std::string error;
        EXPECT_EQ(termtool::parse_options({"--escape-key", c.value, "sh"}, &options, &error), c.taken) << error;
        if (c.taken) {
            EXPECT_EQ(options.escape_key, c.key);
        }
    }
    termtool::Options defaults;
    std::string error;
    ASSERT_TRUE(termtool::parse_options({"sh"}, &defaults, &error));
    EXPECT_EQ(defaults.escape_key, 0x15);
}

} // namespace
