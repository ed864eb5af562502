#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tests/support/tempdir.hpp"
#include "tools/type/linebreaks.hpp"
#include "tools/type/textlines.hpp"

namespace {

using typetool::Encoding;
using typetool::PreparedLine;
using typetool::Writer;

// Traditional Chinese prose dense with the punctuation the line-breaking
// rules keep from a line's start or end, as UTF-8.
const std::string prose =
    "\xE3\x80\x80\xE3\x80\x80\xE4\xBB\x96\xE8\xAA\xAA\xEF\xBC\x9A\xE3\x80\x8C\xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBC\x8C"
    "\xE4\xB8\x96\xE7\x95\x8C\xEF\xBC\x81\xE3\x80\x8D\xE6\x88\x91\xE5\x80\x91\xE9\x83\xBD\xE7\xAC\x91\xE4\xBA\x86"
    "\xE3\x80\x82\xE3\x80\x8E\xE5\xBA\x8A\xE5\x89\x8D\xE6\x98\x8E\xE6\x9C\x88\xE5\x85\x89\xE3\x80\x8F\xEF\xBC\x88"
    "\xE6\x9D\x8E\xE7\x99\xBD\xEF\xBC\x89\xE3\x80\x81\xE3\x80\x8C\xE9\x9D\x9C\xE5\xA4\x9C\xE6\x80\x9D\xE3\x80\x8D"
    "\xEF\xBC\x9B\xE4\xBD\xA0\xE8\xAE\x80\xE9\x81\x8E\xE5\x97\x8E\xEF\xBC\x9F\xE8\xAE\x80\xE9\x81\x8E\xEF\xBC\x81"
    "\xEF\xBC\x88\xE7\x9C\x9F\xE7\x9A\x84\xEF\xBC\x89\xE3\x80\x82\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89\xE5\x9B\x9B"
    "\xE4\xBA\x94\xEF\xBC\x8C\xE5\x85\xAD\xE4\xB8\x83\xE5\x85\xAB\xE4\xB9\x9D\xE5\x8D\x81\xE3\x80\x82"
    "Big5 text, drawn by big5vga's own writers\xEF\xBC\x9B\xE3\x80\x8C\xE5\xA5\xBD\xE3\x80\x8D\xE3\x80\x82";

// Big5 codes of the marks no line may start with (，。、；：？！」』）) and
// of those none may end with (「『（).
const std::set<std::string> no_start = {"\xA1\x41", "\xA1\x43", "\xA1\x42", "\xA1\x46", "\xA1\x47",
                                        "\xA1\x48", "\xA1\x49", "\xA1\x76", "\xA1\x7A", "\xA1\x5E"};
const std::set<std::string> no_end = {"\xA1\x75", "\xA1\x79", "\xA1\x5D"};

struct Wrapped {
    PreparedLine line;
    std::vector<typetool::Piece> pieces;
    std::size_t cut = 0;
};

// Reads the one line of text as big5vga-type does and wraps it.
Wrapped wrapped(const std::string& text, Encoding from, int dots, Writer writer, int x, int gap = 0)
{
    testsupport::TempDir dir;
    testsupport::write_file(dir.path() / "input", text + "\n");
    typetool::TextSource source(from, 8, true);
    std::string error;
    Wrapped w;
    EXPECT_TRUE(source.open((dir.path() / "input").string(), &error)) << error;
    EXPECT_EQ(source.next(&w.line, &error), typetool::TextSource::Got::line) << error;
    typetool::LineBreaker breaker;
    EXPECT_TRUE(breaker.ok()) << breaker.error();
    w.pieces = typetool::wrap_line(w.line, breaker.marks(w.line.characters), dots, writer,
                                   static_cast<std::int16_t>(x), static_cast<std::int16_t>(gap), &w.cut);
    return w;
}

std::string text_of(const Wrapped& w, std::size_t n)
{
    return w.line.text.substr(w.pieces[n].begin, w.pieces[n].end - w.pieces[n].begin);
}

// The Big5 characters of a piece: a lead byte A1-F9 and the byte after it
// are one, any other byte is one.
std::vector<std::string> characters_of(const std::string& big5)
{
    std::vector<std::string> characters;
    for (std::size_t i = 0; i < big5.size();) {
        const auto lead = static_cast<unsigned char>(big5[i]);
        const std::size_t length = lead >= 0xA1 && lead <= 0xF9 && i + 1 < big5.size() ? 2 : 1;
        characters.push_back(big5.substr(i, length));
        i += length;
    }
    return characters;
}

// At every width the prose is wrapped to, in both sets: each line fits (a
// byte is one half-width cell, gap 0), none starts or ends with a mark the
// rules forbid there, and the lines hold the text in order, only the
// spaces where they break left out.
TEST(TypeWrap, ChineseProseBreaksByThePunctuationRules)
{
    for (const int dots : {24, 15}) {
        const int cell = dots == 24 ? 12 : 8;
        for (int x = 0; x <= 640 - 8 * 2 * cell; x += 7) {
            SCOPED_TRACE(std::to_string(dots) + " dots from x " + std::to_string(x));
            const Wrapped w = wrapped(prose, Encoding::utf8, dots, Writer::mixed, x);
            EXPECT_EQ(w.cut, 0u);
            ASSERT_GT(w.pieces.size(), 1u);
            std::size_t next = 0;
            for (std::size_t n = 0; n < w.pieces.size(); ++n) {
                const std::string piece = text_of(w, n);
                SCOPED_TRACE("line " + std::to_string(n + 1));
                EXPECT_LE(x + static_cast<int>(piece.size()) * cell, 640);
                ASSERT_FALSE(piece.empty());
                const std::vector<std::string> characters = characters_of(piece);
                if (n > 0) {
                    EXPECT_EQ(no_start.count(characters.front()), 0u) << "starts with a closing mark";
                }
                if (n + 1 < w.pieces.size()) {
                    EXPECT_EQ(no_end.count(characters.back()), 0u) << "ends with an opening mark";
                }
                EXPECT_EQ(w.line.text.find_first_not_of(' ', next), w.pieces[n].begin);
                next = w.pieces[n].end;
            }
            EXPECT_EQ(next, w.line.text.size());
        }
    }
}

// Exact wraps worked out by hand, with five double-byte cells a line at 24
// dots from x 520 (and at 15 dots from x 560): ideographs break anywhere,
// a closing mark takes the ideograph before it along, an opening one goes
// with what follows, Latin words break at spaces, which are not drawn, and
// a word wider than a line breaks inside; Big5 input wraps as UTF-8 does.
TEST(TypeWrap, LinesBreakWhereTheRulesAllowAndNowhereElse)
{
    const struct {
        const char* name;
        std::string text;
        Encoding from;
        std::vector<std::string> lines; // Big5
    } cases[] = {
        {"ideographs", "\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89\xE5\x9B\x9B\xE4\xBA\x94\xE5\x85\xAD\xE4\xB8\x83",
         Encoding::utf8, {"\xA4\x40\xA4\x47\xA4\x54\xA5\x7C\xA4\xAD", "\xA4\xBB\xA4\x43"}},
        {"a comma after the fifth", "\xA4\x40\xA4\x47\xA4\x54\xA5\x7C\xA4\xAD\xA1\x41\xA4\xBB", Encoding::big5,
         {"\xA4\x40\xA4\x47\xA4\x54\xA5\x7C", "\xA4\xAD\xA1\x41\xA4\xBB"}},
        {"an opening bracket fifth", "\xA4\x40\xA4\x47\xA4\x54\xA5\x7C\xA1\x75\xA4\xAD\xA1\x76", Encoding::big5,
         {"\xA4\x40\xA4\x47\xA4\x54\xA5\x7C", "\xA1\x75\xA4\xAD\xA1\x76"}},
        {"words", "ab cd efghi ij", Encoding::big5, {"ab cd", "efghi ij"}},
        {"spaces at the edge hang", "abcd      ef", Encoding::big5, {"abcd", "ef"}},
        {"a word wider than a line", "a abcdefghijkl b", Encoding::big5, {"a", "abcdefghij", "kl b"}},
        {"nothing to wrap", "\xA4\x40 ab", Encoding::big5, {"\xA4\x40 ab"}},
        {"an empty line", "", Encoding::big5, {""}},
    };
    for (const auto& c : cases) {
        for (const int dots : {24, 15}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(dots) + " dots");
            // Room for ten half-width cells: a 24-dot single-byte glyph's
            // record is 16 pixels wide, and the tenth's must end by 640.
            const Wrapped w = wrapped(c.text, c.from, dots, Writer::mixed, dots == 24 ? 516 : 560);
            std::vector<std::string> lines;
            for (std::size_t n = 0; n < w.pieces.size(); ++n)
                lines.push_back(text_of(w, n));
            EXPECT_EQ(lines, c.lines);
            EXPECT_EQ(w.cut, 0u);
        }
    }
}

// The writer's own geometry decides what fits: the gap widens each
// advance, --writer wide starts a line only where a pair starts, and where
// not even one character fits from x the rest of the line stays whole, cut
// at the edge, with the place of its first character past it.
TEST(TypeWrap, TheWritersGeometryDecidesWhatFits)
{
    const std::string five = "\xA4\x40\xA4\x47\xA4\x54\xA5\x7C\xA4\xAD";
    {
        const Wrapped w = wrapped(five, Encoding::big5, 24, Writer::mixed, 520, 1);
        ASSERT_EQ(w.pieces.size(), 2u) << "1 pixel more an advance: four fit";
        EXPECT_EQ(text_of(w, 1), "\xA4\xAD");
    }
    {
        // Pairs from byte 0 on: "ab", then the ideographs; two pairs fit.
        const Wrapped w = wrapped("ab\xA4\x40\xA4\x47", Encoding::big5, 24, Writer::wide, 592);
        ASSERT_EQ(w.pieces.size(), 2u);
        EXPECT_EQ(w.pieces[1].begin, 4u);
        EXPECT_EQ(w.cut, 0u);
        // "a" and the lead byte of the ideograph make the first pair: no
        // character starts at an even byte, so no line can.
        const Wrapped odd = wrapped("a\xA4\x40\xA4\x47\xA4\x54", Encoding::big5, 24, Writer::wide, 592);
        ASSERT_EQ(odd.pieces.size(), 1u);
        EXPECT_EQ(odd.cut, 3u);
    }
    for (const int x : {630, 640, 30000}) {
        SCOPED_TRACE("x " + std::to_string(x));
        const Wrapped w = wrapped("ab " + five, Encoding::big5, 24, Writer::mixed, x);
        ASSERT_EQ(w.pieces.size(), 1u);
        EXPECT_EQ(text_of(w, 0), "ab " + five);
        EXPECT_EQ(w.cut, 1u);
    }
    {
        const Wrapped w = wrapped("a" + five, Encoding::big5, 24, Writer::mixed, 624);
        ASSERT_EQ(w.pieces.size(), 2u) << "a fits; the first ideograph alone does not";
        EXPECT_EQ(text_of(w, 0), "a");
        EXPECT_EQ(text_of(w, 1), five);
        EXPECT_EQ(w.cut, 2u);
    }
}

// The characters the rules read are the input's, whichever encoding it
// came in: a character Big5 lacks keeps its own class (an emoji breaks as
// an ideograph does), and Big5's single bytes above 0x7F are read as the
// code page 437 glyphs the font draws.
TEST(TypeWrap, TheRulesReadTheInputsOwnCharacters)
{
    typetool::UnicodeCharacters unicode;
    ASSERT_TRUE(unicode.ok()) << unicode.error();
    std::u32string out;
    // C4 followed by no trail byte and 80 are single bytes; A3E1 is the
    // euro sign; the Big5-UAO tables give A3C0 the symbol for NUL.
    unicode.decode("a\xA4\x40\xC4\x80\xA3\xE1\xA3\xC0 ", 0, false, &out);
    EXPECT_EQ(out, (std::u32string{U'a', U'\u4E00', U'\u2500', U'\u00C7', U'\u20AC', U'\u2400', U' '}));
    unicode.decode("\xEF\xBB\xBF" "a\xF0\x9F\x98\x80\xE4\xB8\x80", 3, true, &out);
    EXPECT_EQ(out, (std::u32string{U'a', U'\U0001F600', U'\u4E00'}));

    typetool::LineBreaker breaker;
    ASSERT_TRUE(breaker.ok()) << breaker.error();
    using typetool::cluster_starts;
    using typetool::line_may_break;
    const std::vector<std::uint8_t> marks = breaker.marks(U"\u4E00\U0001F600\u3002ab c\u0301");
    const std::vector<std::uint8_t> expected = {cluster_starts, line_may_break | cluster_starts, cluster_starts,
                                                line_may_break | cluster_starts, cluster_starts, cluster_starts,
                                                line_may_break | cluster_starts, 0};
    EXPECT_EQ(marks, expected);
}

} // namespace
