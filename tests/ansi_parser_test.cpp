/*
 * Feeds byte strings to ansi::Parser and compares the callbacks it makes with the expected ones.
 * The parser remembers a half-read sequence between feed calls and tells its handler of printed
 * bytes, executed controls, finished sequences and abandoned ones. The Log handler turns these
 * calls into words in one list, so a comparison covers their order as well as their content. A
 * sequence still open after the last feed is reported when finish is called. Other tests keep the
 * Sequence or its place in small handlers of their own, or read the parser's state without calling
 * finish.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ansi/parser.hpp"

namespace {

using ansi::Parser;
using ansi::Sequence;

// Every event as one word: p:41 (print), x:0D (execute), esc ( 0, csi ? l
// [25], osc '0;title', cancel ESC[31, with parameters as the parser gave
// them (-1 empty, ':' before a sub-parameter).
class Log : public Parser::Handler {
public:
    std::vector<std::string> events;

    void print(std::uint8_t byte) override { events.push_back(hex("p:", byte)); }
    void execute(std::uint8_t control) override { events.push_back(hex("x:", control)); }
    void dispatch(const Sequence& s) override { events.push_back(describe(s)); }
    // The received text is logged instead of the fields, since a sequence may be given up before
    // its final byte arrives. Controls carried out on the way are not in that text: ESC[1<, a
    // carriage return and 2m log x:0D and then cancel ESC[1<2m.
    void cancelled(const Sequence& s) override { events.push_back("cancel " + printable(s.shown())); }

    static std::string hex(const char* what, std::uint8_t b)
    {
        // Both prefixes in use have two characters, and a byte prints as two hex digits, so five
        // of the eight chars are filled, the ending zero included.
        char text[8];
        std::snprintf(text, sizeof text, "%s%02X", what, b);
        return text;
    }
    static std::string printable(std::string_view text)
    {
        std::string out;
        for (const char c : text)
            out += c == '\x1b' ? std::string("ESC") : std::string(1, c);
        return out;
    }
    // The string kinds return from the switch with their contents alone. Escape and control
    // sequences leave it by break and go on to marker, intermediates, final byte and parameters,
    // so the overflow word can appear for those two kinds but not for a string.
    static std::string describe(const Sequence& s)
    {
        std::string out;
        switch (s.kind) {
        case Sequence::Kind::escape:
            out = "esc";
            break;
        case Sequence::Kind::control:
            out = "csi";
            break;
        case Sequence::Kind::osc:
            return "osc '" + std::string(s.string) + "'";
        case Sequence::Kind::dcs:
            return "dcs '" + std::string(s.string) + "'";
        case Sequence::Kind::sos:
            return "sos '" + std::string(s.string) + "'";
        case Sequence::Kind::pm:
            return "pm '" + std::string(s.string) + "'";
        case Sequence::Kind::apc:
            return "apc '" + std::string(s.string) + "'";
        }
        if (s.private_marker)
            out += std::string(" ") + s.private_marker;
        // Each intermediate gets a separating space even when it is a space itself: ESC[2 q gives
        // "csi", the separator, the intermediate and the separator before q, hence three spaces in
        // the expected "csi   q [2]".
        for (std::size_t i = 0; i < s.intermediate_count; ++i)
            out += std::string(" ") + s.intermediates[i];
        out += std::string(" ") + s.final;
        // No brackets at all means that no parameter was given, which keeps ESC[m ("csi m") apart
        // from ESC[;m, whose two empty parameters read [-1,-1].
        if (s.parameter_count != 0) {
            out += " [";
            for (std::size_t i = 0; i < s.parameter_count; ++i) {
                if (i)
                    out += ",";
                out += (s.sub[i] ? ":" : "") + std::to_string(s.parameters[i]);
            }
            out += "]";
        }
        if (s.overflow)
            out += " overflow";
        return out;
    }
};

std::vector<std::string> parse(const std::string& bytes)
{
    Parser parser;
    Log log;
    parser.feed(bytes, log);
    parser.finish(log);
    return log.events;
}

using Events = std::vector<std::string>;

TEST(AnsiParser, EachStateDoesWhatItsRowOfTheTableSays)
{
    struct Case {
        const char* name;
        std::string bytes;
        Events events;
    };
    // Some literals are split because a hex escape takes in every hex digit that follows: "\x7fb"
    // would be one oversized escape, while "\x7f" "b" is DEL and then the letter b.
    const std::vector<Case> cases = {
        // ground
        {"characters", "a\xA4\xA4~", {"p:61", "p:A4", "p:A4", "p:7E"}},
        {"controls", "\r\n\t\b\x07\x00", {"x:0D", "x:0A", "x:09", "x:08", "x:07"}},
        {"delete-is-nothing", "a\x7f" "b", {"p:61", "p:62"}},
        {"can-and-sub-are-executed", "\x18\x1a", {"x:18", "x:1A"}},
        // escape and escape intermediate
        {"escape-final", "\x1b" "7\x1b" "M\x1b" "c\x1b=\x1b\\", {"esc 7", "esc M", "esc c", "esc =", "esc \\"}},
        {"escape-intermediate", "\x1b(0\x1b)B\x1b#8", {"esc ( 0", "esc ) B", "esc # 8"}},
        {"escape-control-inside", "\x1b\r(\n0", {"x:0D", "x:0A", "esc ( 0"}},
        {"escape-cut-by-a-character-byte", "\x1b\xA4\xA4", {"cancel ESC", "p:A4", "p:A4"}},
        // CSI entry, param
        {"csi-no-parameters", "\x1b[m", {"csi m"}},
        {"csi-parameters", "\x1b[1;31m", {"csi m [1,31]"}},
        {"csi-empty-parameters", "\x1b[;5H\x1b[3;H", {"csi H [-1,5]", "csi H [3,-1]"}},
        {"csi-private-marker", "\x1b[?25l\x1b[>c", {"csi ? l [25]", "csi > c"}},
        {"csi-sub-parameters", "\x1b[38:5:1;4m", {"csi m [38,:5,:1,4]"}},
        {"csi-controls-inside-are-carried-out", "\x1b[3\r1m\x1b[2\bA\x1b[\t5C\x1b[1\n;2H",
         {"x:0D", "csi m [31]", "x:08", "csi A [2]", "x:09", "csi C [5]", "x:0A", "csi H [1,2]"}},
        {"csi-delete-inside-is-nothing", "\x1b[3\x7f" "1m", {"csi m [31]"}},
        {"csi-large-parameter-is-held-in-range", "\x1b[99999999999C", {"csi C [65535]"}},
        {"csi-sixteen-parameters", "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16m",
         {"csi m [1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16]"}},
        {"csi-seventeen-parameters-overflow", "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17m",
         {"csi m [1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16] overflow"}},
        {"csi-empty-last-parameter", "\x1b[5;m\x1b[;m", {"csi m [5,-1]", "csi m [-1,-1]"}},
        // CSI intermediate and ignore
        {"csi-intermediate", "\x1b[!p\x1b[2 q", {"csi ! p", "csi   q [2]"}},
        {"csi-parameter-after-intermediate-ignores", "\x1b[ 2qx", {"cancel ESC[ 2q", "p:78"}},
        {"csi-marker-after-parameter-ignores", "\x1b[1?2mx", {"cancel ESC[1?2m", "p:78"}},
        {"csi-ignore-still-carries-out-controls", "\x1b[1<\r2m", {"x:0D", "cancel ESC[1<2m"}},
        // cancelling
        {"can-cancels", "\x1b[31\x18x", {"cancel ESC[31", "x:18", "p:78"}},
        {"sub-cancels", "\x1b[1\x1a", {"cancel ESC[1", "x:1A"}},
        {"esc-starts-afresh", "\x1b[1\x1b[2m", {"cancel ESC[1", "csi m [2]"}},
        {"character-byte-ends-a-csi", "\x1b[1\xA4" "A", {"cancel ESC[1", "p:A4", "p:41"}},
        {"left-open-at-the-end", "x\x1b[12", {"p:78", "cancel ESC[12"}},
        // strings
        {"osc-ended-by-bel", "\x1b]0;title\x07z", {"osc '0;title'", "p:7A"}},
        {"osc-ended-by-st", "\x1b]2;\xA4\xA4\x1b\\z", {"osc '2;\xA4\xA4'", "p:7A"}},
        {"osc-drops-controls", "\x1b]0;a\rb\nc\x07", {"osc '0;abc'"}},
        {"dcs", "\x1bP1$tx;y\x1b\\", {"dcs '1$tx;y'"}},
        {"sos-pm-apc", "\x1bXa\x1b\\\x1b^b\x07\x1b_c\x1b\\", {"sos 'a'", "pm 'b'", "apc 'c'"}},
        {"string-cut-by-another-escape", "\x1b]0;t\x1b" "c", {"cancel ESC]0;tESC", "esc c"}},
        {"string-cut-by-csi", "\x1b]0;t\x1b[1m", {"cancel ESC]0;tESC", "csi m [1]"}},
        {"string-cancelled-by-can", "\x1b]0;t\x18x", {"cancel ESC]0;t", "x:18", "p:78"}},
        {"string-escape-then-can", "\x1b_t\x1b\x1ax", {"cancel ESC_tESC", "x:1A", "p:78"}},
        {"string-left-open", "\x1bPabc", {"cancel ESCPabc"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse(c.bytes), c.events) << c.name;
        // The same in pieces of every size: the state carries over.
        for (std::size_t piece = 1; piece < c.bytes.size(); ++piece) {
            Parser parser;
            Log log;
            // The last piece may be shorter, as substr stops at the end of the bytes. ESC[31m in
            // pieces of 2 arrives as ESC[, 31 and m; in pieces of 3 the cut falls inside the
            // number 31, which must still come out whole.
            for (std::size_t at = 0; at < c.bytes.size(); at += piece)
                parser.feed(std::string_view(c.bytes).substr(at, piece), log);
            parser.finish(log);
            EXPECT_EQ(log.events, c.events) << c.name << " in pieces of " << piece;
        }
    }
}

TEST(AnsiParser, TheStateAfterEachOpening)
{
    using S = Parser::State;
    const struct {
        std::string bytes;
        S state;
    } cases[] = {
        {"", S::ground},
        {"\x1b", S::escape},
        {"\x1b(", S::escape_intermediate},
        {"\x1b[", S::csi_entry},
        {"\x1b[1", S::csi_param},
        {"\x1b[?", S::csi_param},
        {"\x1b[1$", S::csi_intermediate},
        {"\x1b[1$1", S::csi_ignore},
        {"\x1b]", S::osc_string},
        {"\x1bP", S::dcs_string},
        {"\x1bX", S::sos_string},
        {"\x1b^", S::sos_string},
        {"\x1b_", S::sos_string},
        {"\x1b]x\x1b", S::string_escape},
        {"\x1b[1m", S::ground},
    };
    for (const auto& c : cases) {
        Parser parser;
        Log log;
        // No finish here: the state under test is the one an unfinished sequence leaves behind.
        parser.feed(c.bytes, log);
        EXPECT_EQ(parser.state(), c.state) << Log::printable(c.bytes);
        EXPECT_EQ(parser.idle(), c.state == S::ground);
    }
}

TEST(AnsiParser, WhatIsKeptOfLongSequences)
{
    // More parameters than kept: marked, not to be carried out.
    std::string many = "\x1b[";
    // The loop leaves a semicolon after 20, so an empty twenty-first parameter follows. The text
    // is 2 bytes of opening, 31 digits, 20 semicolons and the m, 54 in all, which has to exceed
    // max_text for the text_cut check below.
    for (int i = 0; i < 20; ++i)
        many += std::to_string(i + 1) + ";";
    many += "m";
    struct Last : Parser::Handler {
        Sequence seen;
        std::string string;
        void print(std::uint8_t) override {}
        void execute(std::uint8_t) override {}
        void dispatch(const Sequence& s) override
        {
            // Both dispatch and cancelled overwrite seen, so each check below reads the latest
            // sequence and not a flag left by an earlier one. The string's bytes are copied during
            // the call, and its length is checked on that copy.
            seen = s;
            string = std::string(s.string);
        }
        void cancelled(const Sequence& s) override { seen = s; }
    } last;
    Parser parser;
    parser.feed(many, last);
    EXPECT_TRUE(last.seen.overflow);
    EXPECT_EQ(last.seen.parameter_count, Sequence::max_parameters);
    // The first sixteen parameters are kept and the later ones dropped: index 15 holds 16, not 20.
    EXPECT_EQ(last.seen.parameters[15], 16);
    EXPECT_TRUE(last.seen.text_cut);
    EXPECT_EQ(last.seen.shown(), many.substr(0, Sequence::max_text));

    parser.feed("\x1b[1!\"#p", last);
    EXPECT_TRUE(last.seen.overflow) << "three intermediates";

    // With the leading "0;" the string has 2002 bytes, and what is kept must be exactly max_string
    // of them.
    const std::string title(2000, 't');
    parser.feed("\x1b]0;" + title + "\x07", last);
    EXPECT_EQ(last.string.size(), Sequence::max_string);
    EXPECT_TRUE(last.seen.string_cut);
}

TEST(AnsiParser, PlacesAreTheLineAndColumnOfTheEscape)
{
    struct Places : Parser::Handler {
        std::vector<std::pair<std::size_t, std::size_t>> seen;
        void print(std::uint8_t) override {}
        void execute(std::uint8_t) override {}
        void dispatch(const Sequence& s) override { seen.emplace_back(s.where.line, s.where.column); }
        void cancelled(const Sequence& s) override { seen.emplace_back(s.where.line, s.where.column); }
    } places;
    Parser parser;
    parser.feed("\x1b[1mab\ncd", places);
    parser.feed("\x1b[5t\r\n\n\x1b]0;x\n\x1b\\", places);
    // Columns given with the bytes, as for converted UTF-8.
    const std::uint32_t columns[] = {1, 1, 2, 3, 4};
    // One column for each byte: the two A4 bytes share column 1, so the escape, the third byte,
    // takes column 2 where counting bytes would give 3.
    parser.feed("\xA4\xA4\x1b" "7x", places, columns);
    const std::vector<std::pair<std::size_t, std::size_t>> want = {{1, 1}, {2, 3}, {4, 1}, {5, 2}};
    EXPECT_EQ(places.seen, want);
}

TEST(AnsiParser, DeletePrintedWhenAskedAndStillNothingInsideASequence)
{
    Parser parser;
    parser.set_delete_printed(true);
    Log log;
    // The first DEL arrives in the ground state and is printed. The second falls inside the CSI
    // and vanishes without ending it, so the parameter is still 1.
    parser.feed("\x7f\x1b[\x7f" "1m", log);
    EXPECT_EQ(log.events, (Events{"p:7F", "csi m [1]"}));
}

} // namespace
