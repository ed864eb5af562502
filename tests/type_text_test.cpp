/*
 * Checks how a file's bytes become the lines to be drawn, how many lines fill a 480-row screen and
 * how numbered screen files are named. Most tests pass raw bytes to lines_of when the input must
 * be accepted, or to error_of when it must be refused. Both go through read_lines, which writes
 * the bytes to a real file and pulls lines from a TextSource until it reports the end or a
 * failure. The remaining tests call the length, screen and name functions directly on tables of
 * bounds. Each read has its own directory and source, so no state passes from one case to the
 * next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/tempdir.hpp"
#include "text/utf8.hpp"
#include "tools/type/screenfiles.hpp"
#include "tools/type/textlines.hpp"

namespace {

using typetool::Encoding;
using typetool::TextSource;

// The lines of bytes read from a file as the program reads its input, tabs
// left as they are; false with *error at the first that cannot be drawn.
bool read_lines(const std::string& bytes, Encoding from, std::vector<std::string>* lines, std::string* error)
{
    // Declared before the source, so it is destroyed after it on every return path.
    testsupport::TempDir dir;
    testsupport::write_file(dir.path() / "input", bytes);
    TextSource source(from, 0);
    if (!source.open((dir.path() / "input").string(), error))
        return false;
    // One PreparedLine serves every call; push_back copies its text before the next call can
    // overwrite it.
    typetool::PreparedLine line;
    // Only end and failed leave the loop. After a failure, *lines still holds the lines read
    // before the bad one.
    for (;;) {
        switch (source.next(&line, error)) {
        case TextSource::Got::end:
            return true;
        case TextSource::Got::failed:
            return false;
        case TextSource::Got::line:
            lines->push_back(line.text);
        }
    }
}

// The expectation is not fatal: if reading fails, the error is printed and the lines read so far
// are still returned for the caller's comparison.
std::vector<std::string> lines_of(const std::string& bytes, Encoding from = Encoding::big5)
{
    std::vector<std::string> lines;
    std::string error;
    EXPECT_TRUE(read_lines(bytes, from, &lines, &error)) << error;
    return lines;
}

// Also requires the message to be free of line feeds, whatever the input held.
std::string error_of(const std::string& bytes, Encoding from)
{
    std::vector<std::string> lines;
    std::string error;
    EXPECT_FALSE(read_lines(bytes, from, &lines, &error));
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    return error;
}

using Lines = std::vector<std::string>;

// A line feed ends a line rather than separating two, so empty input has no lines, "\n" has one
// empty line, and "abc" with or without a final line feed is one line. Only the carriage return
// right before a line feed goes: "a\r\r\n" keeps one, and "a\r" at the end of input keeps its own.
TEST(TypeLines, SplitAtLineFeedsWithACarriageReturnBeforeOneDropped)
{
    const struct {
        std::string input;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"\n", {""}},
        {"abc", {"abc"}},
        {"abc\n", {"abc"}},
        {"abc\n\n", {"abc", ""}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\r\n", {"a\r"}},
        {"a\rb\n", {"a\rb"}},
        {"a\r", {"a\r"}},
        {"\r\n\r\n", {"", ""}},
        {"\xA4\xA4\n\xFF\x7F\x01", {"\xA4\xA4", "\xFF\x7F\x01"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lines_of(c.input), c.lines) << testing::PrintToString(c.input);
}

TEST(TypeLines, ANulByteIsRefusedWithItsLine)
{
    for (const Encoding from : {Encoding::big5, Encoding::utf8}) {
        // The length is given because a plain literal would stop at the NUL. Fourteen bytes reach
        // the final "e" and leave out the last line feed, so the refused line is also an
        // unterminated one.
        const std::string error = error_of(std::string("one\ntwo\nth\0ree\n", 14), from);
        EXPECT_NE(error.find("line 3 holds a NUL byte (byte 3)"), std::string::npos) << error;
    }
}

TEST(TypeLines, ALineTheWritersCannotCountIsRefused)
{
    const std::string longest(typetool::longest_line, 'a');
    // Exactly 32767 bytes must pass; the refusal below has one byte more.
    EXPECT_EQ(lines_of("x\n" + longest + "\n").at(1), longest);
    EXPECT_EQ(lines_of(longest + "\r\n" + longest).at(0), longest) << "the CR is no part of the line";
    EXPECT_EQ(lines_of(longest + "\r\n" + longest).at(1), longest);

    std::string error = error_of("x\n" + longest + "b\n", Encoding::big5);
    EXPECT_NE(error.find("line 2 is longer than 32767 bytes; a writer takes at most 32767"), std::string::npos)
        << error;

    // Converted, the line is measured as the writer gets it: U+00E9 is two
    // bytes of UTF-8 but one '?' of Big5.
    std::string accents;
    for (std::size_t i = 0; i < typetool::longest_line; ++i)
        accents += "\xC3\xA9";
    EXPECT_EQ(lines_of(accents, Encoding::utf8).at(0), std::string(typetool::longest_line, '?'));
    // The ideograph adds three bytes of UTF-8 to 65534, giving the 65537 in the message, and two
    // of Big5 to 32767, which puts the line over the limit.
    error = error_of(accents + "\xE4\xB8\xAD", Encoding::utf8);
    EXPECT_NE(error.find("line 1 is longer than 32767 bytes in Big5 (65537 bytes of UTF-8)"), std::string::npos)
        << error;
}

TEST(TypeUtf8, ConvertsToBig5WithOneQuestionMarkPerMissingCharacter)
{
    const struct {
        std::string utf8;
        std::string big5;
    } cases[] = {
        {"TOVA \xE4\xB8\xAD\xE6\x96\x87", "TOVA \xA4\xA4\xA4\xE5"},             // 中文
        {"\xE9\xBB\x9E\xE2\x94\x80\xEF\xBC\x81", "\xC2\x49\xA2\x77\xA1\x49"}, // 點─！
        {"a\xC3\xA9z", "a?z"},                                                // é
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "??"},                           // two emoji
        {"\xC4\x80\xE4\xB8\xAD", "?\xA4\xA4"},                                // Ā中
        {"\x01\x7F", "\x01\x7F"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lines_of(c.utf8, Encoding::utf8), Lines{c.big5}) << testing::PrintToString(c.utf8);

    // Long enough to need more than one round of iconv's output buffer.
    std::string many, expected;
    // The input is 35000 bytes, more than a line may hold, but it converts to 15000, so it is
    // accepted.
    for (int i = 0; i < 5000; ++i) {
        many += "\xE4\xB8\xAD\xF0\x9F\x98\x80";
        expected += "\xA4\xA4?";
    }
    EXPECT_EQ(lines_of(many, Encoding::utf8), Lines{expected});
}

// --from auto that took the input for UTF-8 says so when a line past what
// it looked at is not UTF-8, and only then.
TEST(TypeUtf8, AGuessThatFailsIsSaidAsOne)
{
    const std::string hint = "(--from auto took the input for UTF-8; --from big5 reads it as Big5)";
    // The first line and the empty ones after it hold auto_window + 1 line feeds, so the text
    // appended next is line auto_window + 2, beyond what the guess examined. The ideograph is the
    // only non-ASCII character before it.
    const std::string past_the_window = "\xE4\xB8\xAD\n" + std::string(typetool::auto_window, '\n');
    const std::string line = "line " + std::to_string(typetool::auto_window + 2);

    std::string error = error_of(past_the_window + "a\xFF\n", Encoding::automatic);
    EXPECT_NE(error.find(line + " is not valid UTF-8 (byte 2) " + hint), std::string::npos) << error;
    error = error_of(past_the_window + "a\xFF\n", Encoding::utf8);
    EXPECT_NE(error.find(line + " is not valid UTF-8 (byte 2)"), std::string::npos) << error;
    EXPECT_EQ(error.find("--from auto"), std::string::npos) << "not guessed: " << error;

    // Too long once converted is no sign of a wrong guess.
    std::string wide;
    // The bound is inclusive: 32767 / 2 is 16383, so 16384 ideographs are added, 32768 bytes of
    // Big5 and just one too many.
    for (std::size_t i = 0; i <= typetool::longest_line / 2; ++i)
        wide += "\xE4\xB8\xAD";
    error = error_of(wide + "\n", Encoding::automatic);
    EXPECT_NE(error.find("line 1 is longer than 32767 bytes in Big5"), std::string::npos) << error;
    EXPECT_EQ(error.find("--from auto"), std::string::npos) << error;
}

TEST(TypeUtf8, AByteOrderMarkAtTheStartIsDropped)
{
    EXPECT_EQ(lines_of("\xEF\xBB\xBF" "a\n\xEF\xBB\xBF" "b", Encoding::utf8), (Lines{"a", "?b"}));
    EXPECT_EQ(lines_of("\xEF\xBB\xBF" "a", Encoding::big5), Lines{"\xEF\xBB\xBF" "a"}) << "Big5 is taken as it is";
    const std::string error = error_of("\xEF\xBB\xBF" "ab\x80", Encoding::utf8);
    EXPECT_NE(error.find("line 1 is not valid UTF-8 (byte 6)"), std::string::npos)
        << "counted as in the file: " << error;
}

// The byte reported is where the malformed character begins, counted from 1, not where the fault
// shows: "\xE4\xB8" cut short is byte 1, and the surrogate after "x" is byte 2.
TEST(TypeUtf8, MalformedInputIsRefusedWithItsLineAndByte)
{
    const struct {
        std::string line;
        int byte;
    } cases[] = {
        {"ab\x80", 3},                    // a stray continuation byte
        {"\xC0\xAF", 1},                  // overlong '/'
        {"\xE0\x80\xAF", 1},              // overlong, three bytes
        {"x\xED\xA0\x80", 2},             // a surrogate
        {"\xF4\x90\x80\x80", 1},          // past U+10FFFF
        {"\xF5\x80\x80\x80", 1},
        {"\xE4\xB8", 1},                  // cut short by the end of the line
        {"\xE4\xB8" "a", 1},
        {"\xE4\xB8\xAD\xA4\xA4", 4},      // Big5 after good UTF-8
        {"\xFF", 1},
    };
    // The bad line sits between two good ones, so the number 2 must come from counting lines.
    for (const auto& c : cases) {
        const std::string error = error_of("fine\n" + c.line + "\nfine\n", Encoding::utf8);
        EXPECT_NE(error.find("line 2 is not valid UTF-8 (byte " + std::to_string(c.byte) + ")"), std::string::npos)
            << testing::PrintToString(c.line) << ": " << error;
    }
}

// A length of 0 means malformed: C1 BF and F0 8F BF BF are overlong, and E1 80 C0 has a third byte
// that is no continuation.
TEST(TypeUtf8, LengthsOfWellFormedCharactersAtTheirBounds)
{
    const struct {
        std::string bytes;
        std::size_t length;
    } cases[] = {
        {"\x7F", 1}, {"\xC2\x80", 2}, {"\xDF\xBF", 2}, {"\xE0\xA0\x80", 3}, {"\xED\x9F\xBF", 3},
        {"\xEE\x80\x80", 3}, {"\xF0\x90\x80\x80", 4}, {"\xF4\x8F\xBF\xBF", 4}, {"\xC1\xBF", 0},
        {"\xE1\x80\xC0", 0}, {"\xF0\x8F\xBF\xBF", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::utf8_length(c.bytes.data(), c.bytes.size()), c.length) << testing::PrintToString(c.bytes);
}

// A line counts only if all its rows fit, except that the first always counts. At 24 dots from y
// 433, 47 rows remain, room for one line. At 15 dots lines start 16 rows apart but fill 15, so
// from y 1 the thirtieth covers rows 465 to 479 and still fits, while from y 2 it would need row
// 480.
TEST(TypeScreens, LinesPerScreenFillDownToRow479AndAreNeverNone)
{
    const struct {
        int dots, y;
        std::size_t lines;
    } cases[] = {
        {24, 0, 20},   // the last line's rows 456 to 479
        {24, 1, 19},   {24, 432, 2}, {24, 433, 1}, {24, 456, 1},
        {24, 457, 1},  // the only line is cut off at the bottom
        {24, 479, 1},
        {15, 0, 30},   // the last line's rows 464 to 478
        {15, 1, 30},   {15, 2, 29},  {15, 449, 2}, {15, 450, 1},
        {15, 466, 1},  {15, 479, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(typetool::lines_per_screen(c.dots, c.y), c.lines) << c.dots << " dots at y " << c.y;
    EXPECT_EQ(typetool::lines_per_screen(24, 0, 6), 16u) << "30 pixels a line, the last at rows 450 to 473";
    // With this gap the second line would start far below the screen, leaving only the first.
    EXPECT_EQ(typetool::lines_per_screen(15, 0, 479), 1u);
}

// A single screen keeps the path as given; with more, the number goes in unpadded before the last
// dot of the file name. Dots in directory names do not count, nor does a dot that begins the name,
// so ".png" becomes ".png-1".
TEST(TypeScreens, NumberedNamesGoBeforeTheExtension)
{
    const struct {
        const char* path;
        std::size_t number, count;
        const char* name;
    } cases[] = {
        {"screen.png", 1, 1, "screen.png"},  {"screen.png", 2, 3, "screen-2.png"},
        {"out/shot", 1, 2, "out/shot-1"},    {"a.d/shot", 12, 12, "a.d/shot-12"},
        {"x.tar.gz", 1, 2, "x.tar-1.gz"},    {".png", 1, 2, ".png-1"},
        {"dir/.png", 2, 2, "dir/.png-2"},    {"/tmp/p.PNG", 1, 2, "/tmp/p-1.PNG"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(typetool::screen_path(c.path, c.number, c.count), c.name);
}

} // namespace
