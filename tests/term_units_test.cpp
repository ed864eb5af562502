// big5vga-term's parts alone: the key table, the encodings, the options,
// the view's selection and scrollback, the status line's notes, and what
// --play shows.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <map>
#include <string>
#include <vector>

#include "platform/window/eventwindow.hpp"
#include "tools/term/charset.hpp"
#include "tools/term/keymap.hpp"
#include "tools/term/options.hpp"
#include "tools/term/playback.hpp"
#include "tools/term/playfile.hpp"
#include "tools/term/status_line.hpp"
#include "tools/term/view.hpp"

namespace {

using platform::WindowEvent;
using platform::WindowKey;
using termtool::Encoding;

// A character of 0 stands for keys that type nothing, such as the arrows.
WindowEvent key(WindowKey which, unsigned modifiers = 0, char32_t character = 0)
{
    WindowEvent event;
    event.kind = WindowEvent::Kind::key;
    event.key = which;
    event.modifiers = modifiers;
    event.character = character;
    return event;
}

// What each key must send, written out from the screen terminfo entry
// (infocmp -1 screen) rather than from the table under test.
struct KeyCase {
    WindowKey key;
    unsigned modifiers;
    // The character without Shift: the Alt+Shift+x row gives x and expects a capital X after the
    // ESC.
    char32_t character;
    // An empty string means that the key itself sends nothing.
    const char* normal;
    const char* application; // with ESC[?1h
};

// The two columns differ for the arrows alone. Ctrl keeps the low five bits of the character: c is
// 63 hex and gives 03, [ is 5b and gives 1b. Shift makes no difference to that, and Alt still puts
// an ESC in front. Some strings are split after \x1b because a hex escape takes in every hex digit
// that follows, so a 1 or a b directly behind it would become part of the number.
const KeyCase key_cases[] = {
    {WindowKey::enter, 0, 0, "\r", "\r"},
    {WindowKey::backspace, 0, 0, "\x7f", "\x7f"},
    {WindowKey::tab, 0, 0, "\t", "\t"},
    {WindowKey::tab, platform::key_shift, 0, "\x1b[Z", "\x1b[Z"},
    {WindowKey::escape, 0, 0, "\x1b", "\x1b"},
    {WindowKey::up, 0, 0, "\x1b[A", "\x1bOA"},
    {WindowKey::down, 0, 0, "\x1b[B", "\x1bOB"},
    {WindowKey::right, 0, 0, "\x1b[C", "\x1bOC"},
    {WindowKey::left, 0, 0, "\x1b[D", "\x1bOD"},
    {WindowKey::home, 0, 0, "\x1b[1~", "\x1b[1~"},
    {WindowKey::insert, 0, 0, "\x1b[2~", "\x1b[2~"},
    {WindowKey::del, 0, 0, "\x1b[3~", "\x1b[3~"},
    {WindowKey::end, 0, 0, "\x1b[4~", "\x1b[4~"},
    {WindowKey::pgup, 0, 0, "\x1b[5~", "\x1b[5~"},
    {WindowKey::pgdn, 0, 0, "\x1b[6~", "\x1b[6~"},
    {WindowKey::f1, 0, 0, "\x1bOP", "\x1bOP"},
    {WindowKey::f2, 0, 0, "\x1bOQ", "\x1bOQ"},
    {WindowKey::f3, 0, 0, "\x1bOR", "\x1bOR"},
    {WindowKey::f4, 0, 0, "\x1bOS", "\x1bOS"},
    {WindowKey::f5, 0, 0, "\x1b[15~", "\x1b[15~"},
    {WindowKey::f6, 0, 0, "\x1b[17~", "\x1b[17~"},
    {WindowKey::f7, 0, 0, "\x1b[18~", "\x1b[18~"},
    {WindowKey::f8, 0, 0, "\x1b[19~", "\x1b[19~"},
    {WindowKey::f9, 0, 0, "\x1b[20~", "\x1b[20~"},
    {WindowKey::f10, 0, 0, "\x1b[21~", "\x1b[21~"},
    {WindowKey::f11, 0, 0, "\x1b[23~", "\x1b[23~"},
    {WindowKey::f12, 0, 0, "\x1b[24~", "\x1b[24~"},
    // Modifiers the entry has no keys for send the plain key.
    {WindowKey::up, platform::key_shift, 0, "\x1b[A", "\x1bOA"},
    {WindowKey::f5, platform::key_ctrl, 0, "\x1b[15~", "\x1b[15~"},
    // Alt: ESC, then the key.
    {WindowKey::up, platform::key_alt, 0, "\x1b\x1b[A", "\x1b\x1bOA"},
    {WindowKey::backspace, platform::key_alt, 0, "\x1b\x7f", "\x1b\x7f"},
    {WindowKey::x, platform::key_alt, 'x', "\x1bx", "\x1bx"},
    {WindowKey::x, platform::key_alt | platform::key_shift, 'x', "\x1bX", "\x1bX"},
    {WindowKey::other, platform::key_alt, '1', "\x1b"
                                             "1",
     "\x1b"
     "1"},
    // Ctrl: the control byte.
    {WindowKey::a, platform::key_ctrl, 'a', "\x01", "\x01"},
    {WindowKey::c, platform::key_ctrl, 'c', "\x03", "\x03"},
    {WindowKey::z, platform::key_ctrl, 'z', "\x1a", "\x1a"},
    {WindowKey::d, platform::key_ctrl | platform::key_shift, 'd', "\x04", "\x04"},
    {WindowKey::other, platform::key_ctrl, '[', "\x1b", "\x1b"},
    {WindowKey::other, platform::key_ctrl, '\\', "\x1c", "\x1c"},
    {WindowKey::other, platform::key_ctrl, ']', "\x1d", "\x1d"},
    {WindowKey::b, platform::key_ctrl | platform::key_alt, 'b', "\x1b\x02", "\x1b\x02"},
    // Characters typed alone come as text, not from the key.
    {WindowKey::a, 0, 'a', "", ""},
    {WindowKey::a, platform::key_shift, 'a', "", ""},
};

TEST(Keys, EveryKeySendsWhatTheScreenEntrySays)
{
    for (const KeyCase& c : key_cases) {
        const WindowEvent event = key(c.key, c.modifiers, c.character);
        // All rows fail at the same two lines, so the trace is needed to tell which one it was.
        SCOPED_TRACE(testing::Message() << "key " << static_cast<int>(c.key) << " modifiers "
                                        << static_cast<int>(c.modifiers) << " character "
                                        << static_cast<int>(c.character));
        // The second argument is the application cursor mode, the third the byte for Backspace.
        EXPECT_EQ(termtool::key_bytes(event, false, 0x7F), c.normal);
        EXPECT_EQ(termtool::key_bytes(event, true, 0x7F), c.application);
    }
}

// The key strings of the screen entry as ncurses' infocmp gives them,
// escapes read: \E, ^X, \r and the like.
std::map<std::string, std::string> entry_keys()
{
    std::map<std::string, std::string> keys;
    // popen succeeds even when the shell cannot find infocmp; the output is then empty and so is
    // the map. The caller has to treat an empty map as a failure.
    FILE* pipe = popen("infocmp -1 screen", "r");
    if (!pipe)
        return keys;
    char line[512];
    // With -1 infocmp prints one capability a line, so a line holds at most one key.
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text = line;
        const std::size_t start = text.find_first_not_of("\t ");
        const std::size_t equals = text.find('=');
        // Leaves out what is no key string: the heading and the flags have no equals sign, numbers
        // are written with #, and other strings do not begin with k.
        if (start == std::string::npos || equals == std::string::npos || text[start] != 'k')
            continue;
        const std::string name = text.substr(start, equals - start);
        // Cuts at the last comma, the one that ends the capability, so a comma inside the value
        // would stay. A line of kcuu1=\EOA, gives the name kcuu1 and the value \EOA.
        const std::string value = text.substr(equals + 1, text.rfind(',') - equals - 1);
        std::string bytes;
        for (std::size_t i = 0; i < value.size(); ++i) {
            // The length is checked before looking ahead, so a backslash at the very end is copied
            // as it is.
            if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == 'E') {
                bytes.push_back('\x1b');
                ++i;
            } else if (value[i] == '^' && i + 1 < value.size()) {
                // ^? is DEL and does not follow the rule of the others, which keep the low five
                // bits: ^H is 48 hex and gives 08.
                bytes.push_back(value[i + 1] == '?' ? '\x7f' : static_cast<char>(value[i + 1] & 0x1F));
                ++i;
            } else {
                bytes.push_back(value[i]);
            }
        }
        keys[name] = bytes;
    }
    pclose(pipe);
    return keys;
}

TEST(Keys, EveryKeyOfTheScreenEntryIsWhatItsKeySends)
{
    const auto keys = entry_keys();
    // With no keys the loop below would compare nothing and the test would pass.
    ASSERT_FALSE(keys.empty()) << "ncurses-bin's infocmp and ncurses-base's screen entry";
    // The arrows of the entry are those of the application cursor mode,
    // which its smkx turns on.
    const std::map<std::string, WindowEvent> sent_by = {
        {"kbs", key(WindowKey::backspace)},  {"kcbt", key(WindowKey::tab, platform::key_shift)},
        {"kcub1", key(WindowKey::left)},     {"kcud1", key(WindowKey::down)},
        {"kcuf1", key(WindowKey::right)},    {"kcuu1", key(WindowKey::up)},
        {"kdch1", key(WindowKey::del)},      {"kend", key(WindowKey::end)},
        {"khome", key(WindowKey::home)},     {"kich1", key(WindowKey::insert)},
        {"knp", key(WindowKey::pgdn)},       {"kpp", key(WindowKey::pgup)},
        {"kf1", key(WindowKey::f1)},         {"kf2", key(WindowKey::f2)},
        {"kf3", key(WindowKey::f3)},         {"kf4", key(WindowKey::f4)},
        {"kf5", key(WindowKey::f5)},         {"kf6", key(WindowKey::f6)},
        {"kf7", key(WindowKey::f7)},         {"kf8", key(WindowKey::f8)},
        {"kf9", key(WindowKey::f9)},         {"kf10", key(WindowKey::f10)},
        {"kf11", key(WindowKey::f11)},       {"kf12", key(WindowKey::f12)},
    };
    // Goes through the entry and not through sent_by, so a key that the installed entry has and
    // this table lacks is reported.
    for (const auto& [name, bytes] : keys) {
        // kmous begins the mouse's reports, which the terminal never sends.
        if (name == "kmous")
            continue;
        const auto found = sent_by.find(name);
        // Has to stop the test, as found is dereferenced in the next line.
        ASSERT_NE(found, sent_by.end()) << "no key sends the entry's " << name;
        // Application mode is on because the entry gives the arrows as ESC O A and so on; in
        // normal mode they would be ESC [ A.
        EXPECT_EQ(termtool::key_bytes(found->second, true, 0x7F), bytes) << name;
    }
}

TEST(Keys, BackspaceSendsTheChosenByte)
{
    EXPECT_EQ(termtool::key_bytes(key(WindowKey::backspace), false, 0x08), "\x08");
    // Alt puts its ESC before the chosen byte too, not just before the default 7f.
    EXPECT_EQ(termtool::key_bytes(key(WindowKey::backspace, platform::key_alt), false, 0x08), "\x1b\x08");
}

// --dbcs-keys: on the row "a中b", the cursor at each column; Backspace and
// Left go twice over a whole character before the cursor, Delete and
// Right over one the cursor stands on the first half of.
TEST(Keys, DoubleByteKeysGoTwiceOverAWholeCharacter)
{
    termtool::View view{ansi::Look{}};
    view.screen().feed("a\xa4\xa4" "b\xa4");
    const auto row = view.screen().row(0);
    const struct {
        WindowKey key;
        unsigned modifiers;
        std::vector<int> times; // at columns 0 to 5
    } cases[] = {
        {WindowKey::backspace, 0, {1, 1, 1, 2, 1, 1}},
        {WindowKey::left, 0, {1, 1, 1, 2, 1, 1}},
        {WindowKey::left, platform::key_shift, {1, 1, 1, 2, 1, 1}},
        {WindowKey::del, 0, {1, 2, 1, 1, 1, 1}},
        {WindowKey::right, 0, {1, 2, 1, 1, 1, 1}},
        {WindowKey::right, platform::key_ctrl, {1, 1, 1, 1, 1, 1}},
        {WindowKey::left, platform::key_alt, {1, 1, 1, 1, 1, 1}},
        {WindowKey::up, 0, {1, 1, 1, 1, 1, 1}},
        {WindowKey::home, 0, {1, 1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases)
        for (int column = 0; column < 6; ++column)
            EXPECT_EQ(termtool::dbcs_key_times(key(c.key, c.modifiers), row, column), c.times[column])
                << static_cast<int>(c.key) << " with " << c.modifiers << " at column " << column;
}

TEST(Keys, TheTableHasOneRowForEachKeyAndModifier)
{
    const auto table = termtool::key_table();
    // Starting j after i looks at each pair once and does not compare a row with itself. Two rows
    // alike in key and modifiers would give one key press two answers.
    for (std::size_t i = 0; i < table.size(); ++i)
        for (std::size_t j = i + 1; j < table.size(); ++j)
            EXPECT_FALSE(table[i].key == table[j].key && table[i].modifiers == table[j].modifiers) << i << " " << j;
}

TEST(Charset, Utf8BecomesBig5ForTheScreen)
{
    // One converter serves all the cases and remembers a character that has been cut, so each case
    // has to end on a whole character or its rest would run into the next.
    termtool::Charset charset(Encoding::utf8);
    ASSERT_TRUE(charset.ok()) << charset.error();
    struct Case {
        // Each piece stands for one read from the child.
        std::vector<std::string> pieces;
        std::string shown;
    };
    const Case cases[] = {
        {{"\xe4\xb8\xad" "a\x1b[1m"}, "\xa4\xa4" "a\x1b[1m"},
        // A character Big5 lacks, a malformed byte, a C1 control: '?'.
        {{"\xf0\x9f\x98\x80|\xff|\xc2\x85"}, "?|?|?"},
        // A character cut between reads waits for its end.
        {{"x\xe4", "\xb8", "\xad"}, "x\xa4\xa4"},
    };
    for (const Case& c : cases) {
        std::string shown;
        // to_screen() adds to the string. In the cut case the first piece gives x, the second
        // nothing, and the third completes the character as a4 a4.
        for (const std::string& piece : c.pieces)
            charset.to_screen(piece, &shown);
        EXPECT_EQ(shown, c.shown);
    }
    std::string same;
    termtool::Charset big5(Encoding::big5);
    // In Big5 the bytes go through unchanged, even ff, which begins no character: here no question
    // mark takes its place.
    big5.to_screen("\xa4\xa4\xff", &same);
    EXPECT_EQ(same, "\xa4\xa4\xff");
}

TEST(Charset, TypedTextGoesOutInTheEncoding)
{
    struct Case {
        Encoding encoding;
        std::string typed;
        std::string sent;
        // How many characters the encoding has no code for, which is what from_utf8() returns.
        std::size_t lacking;
    };
    // Unlike on the way to the screen, a character that is lacking is left out and counted, with
    // no question mark in its place: the other side must not receive a character nobody typed. In
    // UTF-8 the text is passed on as it came.
    const Case cases[] = {
        {Encoding::big5, "\xe4\xb8\xad\xe6\x96\x87 ok", "\xa4\xa4\xa4\xe5 ok", 0},
        {Encoding::big5, "a\xf0\x9f\x98\x80" "b", "ab", 1},
        {Encoding::utf8, "\xe4\xb8\xad\xc3\xa9", "\xe4\xb8\xad\xc3\xa9", 0},
        {Encoding::cp437, "\xc3\xa9\xe2\x94\x80", "\x82\xc4", 0},
        {Encoding::cp437, "\xe4\xb8\xad" "x", "x", 1},
    };
    for (const Case& c : cases) {
        termtool::Charset charset(c.encoding);
        std::string sent;
        EXPECT_EQ(charset.from_utf8(c.typed, &sent), c.lacking) << c.typed;
        EXPECT_EQ(sent, c.sent) << c.typed;
    }
}

std::vector<ansi::Cell> cells(const std::string& bytes, std::uint8_t flags = 0)
{
    // One cell a byte, as on the screen, so a Big5 character takes two cells next to each other.
    std::vector<ansi::Cell> row;
    for (const char c : bytes)
        row.push_back(ansi::Cell{static_cast<std::uint8_t>(c), 7, 0, flags});
    return row;
}

TEST(Charset, CellsAreCopiedAsUtf8)
{
    termtool::Charset big5(Encoding::big5);
    // The last column is part of the range: 0 to 5 covers six cells, two for each of the two
    // characters, then the space and the a.
    EXPECT_EQ(big5.cells_to_utf8(cells("\xa4\xa4\xa4\xe5 a"), 0, 5), "\xe4\xb8\xad\xe6\x96\x87 a");
    EXPECT_EQ(big5.cells_to_utf8(cells("lqk"), 0, 2), "lqk");
    // The same three letters as in the line above, but the flag makes them the line-drawing set:
    // l, q and k are the upper left corner, the horizontal line and the upper right corner.
    EXPECT_EQ(big5.cells_to_utf8(cells("lqk", ansi::cellflag::line_drawing), 0, 2),
              "\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90");
    termtool::Charset cp437(Encoding::cp437);
    EXPECT_EQ(cp437.cells_to_utf8(cells("\xc4\x82"), 0, 1), "\xe2\x94\x80\xc3\xa9");
}

TEST(Options, TheCommandBeginsAtTheFirstOperand)
{
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> command;
        Encoding encoding;
        bool dbcs_keys = false;
    };
    const Case cases[] = {
        {{"ssh", "-p", "22", "bbs@host"}, {"ssh", "-p", "22", "bbs@host"}, Encoding::big5},
        {{"--encoding", "utf-8", "telnet", "host"}, {"telnet", "host"}, Encoding::utf8},
        {{"--encoding=cp437", "--", "--odd", "x"}, {"--odd", "x"}, Encoding::cp437},
        {{}, {}, Encoding::big5},
        {{"--dbcs-keys", "telnet", "--dbcs-keys"}, {"telnet", "--dbcs-keys"}, Encoding::big5, true},
    };
    for (const Case& c : cases) {
        termtool::Options options;
        std::string error;
        ASSERT_TRUE(termtool::parse_options(c.args, &options, &error)) << error;
        EXPECT_EQ(options.command, c.command);
        EXPECT_EQ(options.encoding, c.encoding);
        EXPECT_EQ(options.dbcs_keys, c.dbcs_keys);
    }
}

TEST(Options, MistakesAreUsageErrors)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--encoding", "latin1"},
        {"--backspace", "9"},
        {"--play", "art.ans", "ls"},
        {"--baud", "9600", "sh"},
        {"--baud", "-1", "--play", "x"},
        {"--bogus"},
        {"--snapshot"},
        {"--snapshot", ""},
        {"--play", ""},
        {"--drive-c", ""},
        {"--dbcs-keys=yes"},
    };
    for (const auto& args : cases) {
        termtool::Options options;
        std::string error;
        EXPECT_FALSE(termtool::parse_options(args, &options, &error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

// A whole file as --play shows it.
std::string played_bytes(std::string_view file)
{
    termtool::PlayFile played;
    played.append(file);
    played.end();
    return std::string(played.ready());
}

TEST(Play, ShowsTheFileAsCatInATerminalWould)
{
    EXPECT_EQ(played_bytes("a\nb\r\nc"), "a\r\nb\r\r\nc");
    std::string sauce(128, ' ');
    sauce.replace(0, 7, "SAUCE00");
    EXPECT_EQ(played_bytes("art\x1a" + sauce), "art");
    EXPECT_EQ(played_bytes(std::string("art\x1a") + "COMNTnote" + sauce), "art");
    // Without the record, Ctrl+Z is the art's own.
    EXPECT_EQ(played_bytes(std::string("a\x1a") + "b"), std::string("a\x1a") + "b");
}

// What a file read in pieces of any size shows is what the whole file
// shows: a SAUCE record (with its comments and the Ctrl+Z before them) cut
// off only at the very end, every LF a CR LF; and no more than the record's
// room is ever held back.
TEST(Play, AFileReadInPiecesShowsWhatTheWholeFileShows)
{
    std::string sauce(128, ' ');
    sauce.replace(0, 7, "SAUCE00");
    std::string comments = "COMNT";
    for (int i = 0; i < 255; ++i)
        comments += std::string(63, 'c') + "\n";
    std::string big;
    for (int i = 0; big.size() < 300000; ++i)
        big += "\x1b[3" + std::to_string(i % 8) + "mline " + std::to_string(i) + "\n";
    const auto crlf = [](std::string_view text) {
        std::string out;
        for (const char c : text) {
            if (c == '\n')
                out += '\r';
            out += c;
        }
        return out;
    };
    const struct {
        std::string file, shown;
    } cases[] = {
        {"a\nb\r\nc", "a\r\nb\r\r\nc"},
        {"art\x1a" + sauce, "art"},
        {std::string("art\x1a") + "COMNTnote" + sauce, "art"},
        {std::string("a\x1a") + "b", std::string("a\x1a") + "b"},
        {"", ""},
        {sauce, ""},
        {"no record\x1a" + sauce.substr(0, 127), "no record\x1a" + sauce.substr(0, 127)},
        // The most comments a record has, then one byte more: that Ctrl+Z
        // is too far back to be the record's.
        {big + "\x1a" + comments + sauce, crlf(big)},
        {big + "\x1a" + comments + "x" + sauce, crlf(big + "\x1a" + comments + "x")},
        // A record's name in the middle of a file is art.
        {"SAUCE00" + big, crlf("SAUCE00" + big)},
    };
    std::mt19937 random(7);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string& want = cases[i].shown;
        for (const std::size_t most : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{100000}}) {
            SCOPED_TRACE(std::to_string(i) + ", pieces up to " + std::to_string(most));
            termtool::PlayFile file;
            std::string shown;
            std::size_t fed = 0;
            const std::string& bytes = cases[i].file;
            while (fed < bytes.size()) {
                const std::size_t n = std::min(bytes.size() - fed, 1 + random() % most);
                file.append(std::string_view(bytes).substr(fed, n));
                fed += n;
                // All but the record's room is ready as soon as it is read.
                ASSERT_GE(shown.size() + file.ready().size() + termtool::sauce_tail, fed);
                const std::size_t take = std::min(file.ready().size(), random() % (2 * most));
                shown += file.ready().substr(0, take);
                file.take(take);
            }
            EXPECT_FALSE(file.finished() && !bytes.empty());
            file.end();
            shown += file.ready();
            file.take(file.ready().size());
            EXPECT_TRUE(file.finished());
            EXPECT_TRUE(shown == want) << shown.size() << " bytes shown, " << want.size() << " wanted";
        }
    }
}

TEST(View, SelectionKeepsCharactersWholeAndDropsTrailingSpaces)
{
    termtool::View view{ansi::Look{}};
    // In the first row the two characters take columns 0 to 3, the space 4 and abc 5 to 7; in the
    // third row the character takes columns 2 and 3.
    view.screen().feed("\xa4\xa4\xa4\xe5 abc    \r\nxyz\r\n  \xa4\xa4");
    termtool::Charset big5(Encoding::big5);
    const auto text = [&] {
        // The view settles which cells of a row are selected and joins the rows; the callback
        // turns one row's cells, first to last inclusive, into text.
        return view.selected_text(
            [&](std::span<const ansi::Cell> row, int first, int last) { return big5.cells_to_utf8(row, first, last); });
    };
    // Begun on the second half of one character, ended on the first half
    // of another, backwards: both whole.
    view.select_from({2, 2});
    // Positions are row, then column. Column 1 of row 0 is the second cell of its character, so
    // the selection widens to column 0; column 2 of row 2 is a first cell and takes column 3 with
    // it. The blanks after abc are dropped, while those that begin the third row stay.
    view.select_to({0, 1});
    EXPECT_TRUE(view.selection_spans());
    EXPECT_EQ(text(), "\xe4\xb8\xad\xe6\x96\x87 abc\nxyz\n  \xe4\xb8\xad");
    view.select_from({0, 3});
    // Column 3 is the second half of the second character, so the selection begins at column 2;
    // column 5, the a, is included.
    view.select_to({0, 5});
    EXPECT_EQ(text(), "\xe6\x96\x87 a");
    view.select_none();
    EXPECT_EQ(text(), "");
}

// --encoding utf-8: a copy gives back the characters the command wrote,
// whatever was drawn for them (a box, '?', a glyph narrowed from Big5,
// nothing for a mark), from the live screen and from what scrolled off;
// a two-cell character is selected whole from either half.
TEST(View, AUtf8CopyGivesBackTheCharactersWritten)
{
    termtool::View view{ansi::Look{}, true};
    const std::string first = "a—“中”\U0001F600e\u0301\u0378!";
    view.screen().feed(first + "\r\n");
    const auto text = [&] {
        return view.selected_text([](std::span<const ansi::Cell>, int, int) -> std::string {
            ADD_FAILURE() << "a UTF-8 screen's cells went through the Big5 conversion";
            return {};
        });
    };
    view.select_from({0, 0});
    view.select_to({0, 79});
    EXPECT_EQ(text(), first);
    // From the right half of 中 to the left half of the emoji.
    view.select_from({0, 4});
    view.select_to({0, 6});
    EXPECT_EQ(text(), "中”\U0001F600");
    view.select_none();
    for (int i = 0; i < 30; ++i)
        view.screen().feed("\r\n");
    view.page_back();
    int row = -1;
    for (int r = 0; r < termtool::rows && row < 0; ++r)
        if (view.shown_row(r)[0].byte == 'a')
            row = r;
    ASSERT_GE(row, 0);
    view.select_from({row, 0});
    view.select_to({row, 79});
    EXPECT_EQ(text(), first);
    view.to_live();

    // A character written over a selected one goes with the selection even
    // where both are drawn alike: two characters that are both '?'.
    view.screen().feed("\x1b[H\u0378\u0379");
    view.select_from({0, 0});
    view.select_to({0, 0});
    view.screen().feed("\x1b[H\u0378");
    view.drop_changed_selection();
    EXPECT_TRUE(view.selecting());
    view.screen().feed("\x1b[H\u0379");
    view.drop_changed_selection();
    EXPECT_FALSE(view.selecting());
}

// xterm's rule: the selection goes when a cell it covers changes (written
// over, or text scrolled under it), and stays while only others change.
TEST(View, TheSelectionGoesWhenACellItCoversChanges)
{
    const struct {
        const char* name;
        std::string bytes;
        bool stays;
    } cases[] = {
        {"another row written", "\x1b[5;1Hzzz", true},
        {"a cell after it written", "\x1b[3;9Hz", true},
        {"the same byte in the same colours", "\x1b[2;3Ha", true},
        {"a cell written over", "\x1b[2;3Hz", false},
        {"a colour changed", "\x1b[2;3H\x1b[31ma", false},
        {"scrolled under it", "\x1b[24;1H\n", false},
        {"the row erased", "\x1b[2;1H\x1b[2K", false},
        {"the second half of a selected character", "\x1b[3;6Hz", false},
    };
    for (const auto& c : cases) {
        termtool::View view{ansi::Look{}};
        view.screen().feed("\r\n  abcde\r\nxx\xa4\xa4\xa4\xa4\r\n");
        // Row 1 from column 2 to row 2's first half of the second character,
        // which widens to its whole.
        view.select_from({1, 2});
        view.select_to({2, 4});
        view.screen().feed(c.bytes);
        view.drop_changed_selection();
        EXPECT_EQ(view.selecting(), c.stays) << c.name;
    }
}

// A note stays at least three seconds though a key asks it to go at once,
// and a newer note takes its place at once.
TEST(StatusLine, ANoteStaysThreeSecondsOrUntilANewerOne)
{
    using namespace std::chrono_literals;
    termtool::StatusLine status(Encoding::big5);
    const termtool::Clock::time_point t0{};
    EXPECT_FALSE(status.next_due());
    status.set_note("Big5 lacks a character typed: not sent", t0);
    status.set_note("", t0 + 1s);
    EXPECT_TRUE(status.noting()) << "asked to go after a second";
    ASSERT_TRUE(status.next_due());
    EXPECT_EQ(*status.next_due(), t0 + 3s);
    EXPECT_FALSE(status.expire(t0 + 2999ms));
    EXPECT_TRUE(status.noting());
    EXPECT_TRUE(status.expire(t0 + 3s));
    EXPECT_FALSE(status.noting());
    EXPECT_FALSE(status.next_due());

    status.set_note("first", t0);
    status.set_note("second", t0 + 500ms);
    status.set_note("", t0 + 2s);
    EXPECT_TRUE(status.noting()) << "the second's three seconds run from when it came";
    EXPECT_FALSE(status.expire(t0 + 3200ms));
    EXPECT_TRUE(status.expire(t0 + 3500ms));

    status.set_note("old", t0);
    status.set_note("", t0 + 5s);
    EXPECT_FALSE(status.noting()) << "shown long enough: it goes at once";
    status.set_note("", t0 + 6s);
    EXPECT_FALSE(status.next_due());
}

TEST(View, PagesThroughWhatScrolledOff)
{
    termtool::View view{ansi::Look{}};
    std::string lines;
    for (int i = 0; i < 60; ++i)
        lines += "line " + std::to_string(i) + "\r\n";
    view.screen().feed(lines);
    // 61 rows written in all (the last one empty): 37 went off the top.
    ASSERT_EQ(view.scrollback_size(), 37u);
    // Reads a row as the view shows it, without its trailing blanks. In a blank row nothing is
    // found, and npos + 1 wraps round to 0, which gives an empty string.
    const auto first = [&](int r) {
        const auto row = view.shown_row(r);
        std::string text;
        for (const ansi::Cell& cell : row)
            text.push_back(static_cast<char>(cell.byte));
        return text.substr(0, text.find_last_not_of(' ') + 1);
    };
    EXPECT_EQ(first(0), "line 37");
    view.page_back();
    EXPECT_EQ(first(0), "line 13");
    EXPECT_EQ(first(23), "line 36");
    // Only 13 rows are left above, so this page stops at the oldest line instead of going a full
    // 24.
    view.page_back();
    EXPECT_EQ(first(0), "line 0");
    // What comes meanwhile leaves the view where it is.
    view.screen().feed("more\r\n");
    EXPECT_EQ(first(0), "line 0");
    // From the top, 24 and then the remaining 14 of the 38 rows lead back to the live screen; the
    // second page stops there.
    view.page_forward();
    view.page_forward();
    EXPECT_FALSE(view.paged_back());
    EXPECT_EQ(first(22), "more");
}

// ED 3 forgets what scrolled off, as xterm does: a program that clears a
// screen of secrets expects them gone; the screen itself stays, and a view
// paged back goes live.
TEST(View, EraseSavedLinesForgetsWhatScrolledOff)
{
    termtool::View view{ansi::Look{}};
    std::string lines;
    for (int i = 0; i < 60; ++i)
        lines += "secret " + std::to_string(i) + "\r\n";
    view.screen().feed(lines);
    ASSERT_EQ(view.scrollback_size(), 37u);
    view.page_back();
    ASSERT_TRUE(view.paged_back());
    view.screen().feed("\x1b[3J");
    EXPECT_EQ(view.scrollback_size(), 0u);
    EXPECT_FALSE(view.paged_back());
    view.page_back();
    EXPECT_FALSE(view.paged_back());
    // What is shown is the live screen, untouched; later lines are kept
    // again.
    const auto text = [&](int r) {
        std::string t;
        for (const ansi::Cell& cell : view.shown_row(r))
            t.push_back(static_cast<char>(cell.byte));
        return t.substr(0, t.find_last_not_of(' ') + 1);
    };
    for (int r = 0; r < termtool::rows - 1; ++r)
        EXPECT_EQ(text(r), "secret " + std::to_string(37 + r));
    view.screen().feed("x\r\n" + lines);
    EXPECT_EQ(view.scrollback_size(), 61u);
    EXPECT_EQ(view.screen().skipped().count, 0u);
}

} // namespace
