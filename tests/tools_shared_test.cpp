// The tools' shared option parser and iconv wrapper.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/shared/arguments.hpp"
#include "tools/shared/charset.hpp"

namespace {

using toolshared::Arguments;
using toolshared::OptionSpec;

constexpr OptionSpec specs[] = {
    {"--size", "", true},
    {"--output", "-o", true},
    {"--quiet", "", false},
};

// Arguments rendered as one line: "h" for help, "v" for version, then
// "name=value" for options and "[operand]" for operands, in order.
std::string shape(const std::vector<std::string>& args)
{
    // The parser's message is read only when it returns no Arguments.
    std::string error;
    const std::optional<Arguments> parsed = toolshared::parse_arguments(args, specs, &error);
    if (!parsed)
        return "error: " + error;
    // Options are printed before operands, so how the two were interleaved is lost: "a --size -3
    // b" gives " --size=-3 [a] [b]". The spelling follows in brackets only where it differs from
    // the name, as in "--output=x.png(-o)".
    std::string s = std::string(parsed->help ? "h" : "") + (parsed->version ? "v" : "");
    for (const auto& o : parsed->options)
        s += " " + o.name + "=" + o.value + (o.spelled != o.name ? "(" + o.spelled + ")" : "");
    for (const auto& operand : parsed->operands)
        s += " [" + operand + "]";
    return s;
}

TEST(ToolArguments, OptionsValuesAndOperands)
{
    // An option that needs a value takes the next argument whatever it looks like, so "--size
    // --quiet" stores "--quiet". With "=", the split is at the first one: "--size=a=b" gives
    // "a=b". The first "--" ends the options and a later one is an operand. Help and version end
    // parsing at once, so neither "--bogus" nor a "--size" without its value after them is an
    // error.
    const struct {
        std::vector<std::string> args;
        const char* shape;
    } cases[] = {
        {{}, ""},
        {{"--size", "3", "a"}, " --size=3 [a]"},
        {{"--size=3", "a"}, " --size=3 [a]"},
        {{"--size=", "a"}, " --size= [a]"},
        {{"--size=a=b"}, " --size=a=b"},
        {{"a", "--size", "-3", "b"}, " --size=-3 [a] [b]"},
        {{"--size", "--quiet"}, " --size=--quiet"},
        {{"-o", "x.png", "--output=y.png"}, " --output=x.png(-o) --output=y.png"},
        {{"--quiet", "--quiet"}, " --quiet= --quiet="},
        {{"-", ""}, " [-] []"},
        {{"--", "--size", "-h", "--"}, " [--size] [-h] [--]"},
        {{"a", "--", "b"}, " [a] [b]"},
        {{"-h", "--bogus"}, "h"},
        {{"--size", "1", "--help", "--size"}, "h --size=1"},
        {{"--version", "x", "y"}, "v"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shape(c.args), c.shape) << testing::PrintToString(c.args);
}

TEST(ToolArguments, MistakesNameTheOptionInOneLine)
{
    // Arguments are judged from left to right, so "--bogus" before "--help" is still an error.
    // Only the long form splits at "=": "--bogus=1" is reported as "--bogus", but "-o=a" is
    // reported whole.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--bogus"}, "error: unknown option '--bogus'"},
        {{"--bogus=1"}, "error: unknown option '--bogus'"},
        {{"-x"}, "error: unknown option '-x'"},
        {{"-o=a"}, "error: unknown option '-o=a'"},
        {{"---size", "1"}, "error: unknown option '---size'"},
        {{"--size"}, "error: option '--size' needs a value"},
        {{"a", "-o"}, "error: option '-o' needs a value"},
        {{"--quiet=yes"}, "error: option '--quiet' takes no value"},
        {{"--bogus", "--help"}, "error: unknown option '--bogus'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shape(c.args), c.error) << testing::PrintToString(c.args);
}

TEST(ToolArguments, WholeNumbersWithinTheirBounds)
{
    // Both bounds are inclusive: -5 and 10 pass, -6 and 11 do not. The text must be digits with at
    // most a minus sign, so blanks and a plus, which strtol would let through, are refused. A
    // number too long for a long has to fail as well, not wrap or clamp.
    const struct {
        const char* text;
        std::optional<long> value;
    } cases[] = {
        {"0", 0},    {"-5", -5},    {"10", 10},     {"11", std::nullopt}, {"-6", std::nullopt},
        {"", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt}, {"+1", std::nullopt},
        {"0x1", std::nullopt}, {"1.0", std::nullopt}, {"99999999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        // Lies outside -5 to 10, so a success that stored nothing would show up in the comparison
        // below.
        long value = 1234;
        std::string error;
        const bool ok = toolshared::whole_number("--n", c.text, -5, 10, &value, &error);
        EXPECT_EQ(ok, c.value.has_value()) << c.text;
        if (c.value)
            EXPECT_EQ(value, *c.value);
        else
            EXPECT_EQ(error, "--n takes a whole number from -5 to 10, not '" + std::string(c.text) + "'");
    }
}

TEST(ToolArguments, WordsOfAnOptionAnyCaseAndTheListTheMessageGives)
{
    enum class Kind { one, two, three };
    // "on" and "ones" make sure that the whole word is compared, not a prefix in either direction.
    const struct {
        const char* text;
        std::optional<Kind> kind;
    } cases[] = {
        {"one", Kind::one}, {"TWO", Kind::two}, {"Three", Kind::three}, {"3", Kind::three},
        {"", std::nullopt}, {"on", std::nullopt}, {"ones", std::nullopt}, {"four", std::nullopt},
    };
    for (const auto& c : cases) {
        Kind kind = Kind::two;
        std::string error;
        // The false on "3" makes it a silent alias: it is accepted and gives Kind::three, yet the
        // message lists only one, two and three.
        const bool ok = toolshared::word_option(
            "--kind", c.text,
            {{"one", Kind::one}, {"two", Kind::two}, {"three", Kind::three}, {"3", Kind::three, false}}, &kind, &error);
        EXPECT_EQ(ok, c.kind.has_value()) << c.text;
        if (c.kind)
            EXPECT_EQ(kind, *c.kind) << c.text;
        else
            EXPECT_EQ(error, "--kind takes one, two or three, not '" + std::string(c.text) + "'");
    }
    int dots = 0;
    std::string error;
    // Two words are joined by "or" alone, without the comma that a list of three gets.
    EXPECT_FALSE(toolshared::word_option("--dots", "16", {{"24", 24}, {"15", 15}}, &dots, &error));
    EXPECT_EQ(error, "--dots takes 24 or 15, not '16'");
}

TEST(ToolCharset, Utf8ToBig5CharacterByCharacter)
{
    toolshared::Utf8ToBig5 converter;
    ASSERT_TRUE(converter.ok()) << converter.error();
    // The leading "x" must survive, which shows that convert appends to the string and does not
    // replace it.
    std::string big5 = "x";
    std::vector<std::pair<std::string, bool>> seen;
    // Gets the UTF-8 bytes of one character and whether Big5 lacks it; returning true carries on.
    // The bytes are copied into a string, so the list does not depend on how long the view stays
    // valid.
    const auto each = [&seen](std::string_view character, bool lacking) {
        seen.emplace_back(character, lacking);
        return true;
    };
    // 中, A, Thai ko kai and an emoji (neither in Big5-UAO), 文.
    auto stop = converter.convert("\xE4\xB8\xAD" "A\xE0\xB8\x81\xF0\x9F\x98\x80\xE6\x96\x87", true, &big5, each);
    // 3 + 1 + 3 + 4 + 3 bytes. A lacking character is still consumed and leaves one "?", however
    // many bytes it had.
    EXPECT_EQ(stop.used, 14u);
    EXPECT_FALSE(stop.malformed);
    EXPECT_EQ(big5, "x\xA4\xA4" "A??\xA4\xE5");
    const std::vector<std::pair<std::string, bool>> expected = {
        {"\xE4\xB8\xAD", false}, {"A", false}, {"\xE0\xB8\x81", true}, {"\xF0\x9F\x98\x80", true},
        {"\xE6\x96\x87", false}};
    EXPECT_EQ(seen, expected);

    big5.clear();
    // 0x80 cannot begin a UTF-8 character, so it is malformed even though more text may follow.
    // used stops just before it, and what came earlier stays converted. The literal is split
    // because "c" would otherwise be read as part of the hex escape.
    stop = converter.convert("ab\x80" "c", false, &big5, each);
    EXPECT_EQ(stop.used, 2u);
    EXPECT_TRUE(stop.malformed);
    EXPECT_EQ(big5, "ab");

    // A character cut by the piece's end waits, unless the text ends there.
    big5.clear();
    // E4 announces three bytes and only two are there. used is 1, so a caller can pass those two
    // again in front of the next piece.
    stop = converter.convert("a\xE4\xB8", false, &big5, each);
    EXPECT_EQ(stop.used, 1u);
    EXPECT_FALSE(stop.malformed);
    // The same bytes with the final flag set: nothing can complete the character any more, so it
    // counts as malformed.
    stop = converter.convert("a\xE4\xB8", true, &big5, each);
    EXPECT_EQ(stop.used, 1u);
    EXPECT_TRUE(stop.malformed);

    // each stops it.
    big5.clear();
    // The character at which the callback returns false is already written and counted, hence "ab"
    // and 2; resuming at used would not repeat it.
    stop = converter.convert("abc", true, &big5, [](std::string_view character, bool) { return character != "b"; });
    EXPECT_EQ(stop.used, 2u);
    EXPECT_FALSE(stop.malformed);
    EXPECT_EQ(big5, "ab");
}

// The Big5-UAO tables, whole for the ANSI engine and cut to leads A1-F9
// for the system's writers.
TEST(ToolCharset, Utf8ToBig5ReachesWhatItsReaderDraws)
{
    struct Case {
        const char* character;
        const char* uao;     // every code
        const char* writers; // leads A1-F9
    };
    // The writers column turns to "?" wherever the uao code has a lead byte outside A1-F9: 9D for
    // ☁, A0 for é and 83 for 参. F9 itself is still inside, so the double lines keep their codes.
    const Case cases[] = {
        {"\xE2\x95\x90", "\xF9\xF9", "\xF9\xF9"}, // ═: the tables' ETEN form, not A2A4
        {"\xE2\x95\x9E", "\xF9\xE9", "\xF9\xE9"}, // ╞
        {"\xE2\x98\x81", "\x9D\xBA", "?"},          // ☁
        {"\xC3\xA9", "\xA0\xC1", "?"},               // é
        {"\xE5\x8F\x82", "\x83\xF2", "?"},          // 参
        {"\xE2\x82\xAC", "\xA3\xE1", "\xA3\xE1"}, // €
        {"\xC2\xA9", "?", "?"},                        // ©: only "c " in the tables
        {"\xE8\xA8\xB1", "\xB3\x5C", "\xB3\x5C"}, // 許
    };
    for (const Case& c : cases) {
        for (const auto reach : {toolshared::Big5Reach::uao, toolshared::Big5Reach::writers}) {
            // The reach is given at construction, so each one needs a converter of its own.
            toolshared::Utf8ToBig5 converter(reach);
            std::string big5;
            // Each text is a single character, so one call of the callback decides this. Were it
            // never called, the rows expecting "?" would fail.
            bool lacked = false;
            converter.convert(c.character, true, &big5, [&](std::string_view, bool lacking) {
                lacked = lacking;
                return true;
            });
            const std::string want = reach == toolshared::Big5Reach::uao ? c.uao : c.writers;
            EXPECT_EQ(big5, want) << c.character;
            EXPECT_EQ(lacked, want == "?") << c.character;
        }
    }
}

TEST(ToolCharset, OneCharacterFromALegacyEncoding)
{
    toolshared::CharDecoder big5("BIG5");
    ASSERT_TRUE(big5.ok());
    EXPECT_EQ(big5.decode("\xA4\xA4"), char32_t{0x4E2D});
    // decode gives a result only when the bytes make up exactly one character; two, a part of one
    // or none at all give nullopt.
    EXPECT_EQ(big5.decode("\xA4\xA4\xA4\xE5"), std::nullopt) << "two characters";
    EXPECT_EQ(big5.decode("\xA4"), std::nullopt) << "cut short";
    EXPECT_EQ(big5.decode(""), std::nullopt);
    // Comes after the lone lead byte on purpose: a leftover A4 in the decoder would pair with the
    // first byte here and spoil the result.
    EXPECT_EQ(big5.decode("\xA4\xA4"), char32_t{0x4E2D}) << "a failure leaves no state behind";

    toolshared::CharDecoder none("NO-SUCH-ENCODING");
    // An unknown encoding does not throw. It shows in ok(), and decode then returns nullopt even
    // for plain ASCII.
    EXPECT_FALSE(none.ok());
    EXPECT_EQ(none.decode("a"), std::nullopt);
    toolshared::Iconv missing("BIG5", "NO-SUCH-ENCODING");
    // The constructor takes the target first and the source second, while the message names them
    // the other way round. Searching for a part leaves room for further detail in the text.
    EXPECT_NE(missing.error().find("cannot convert NO-SUCH-ENCODING to BIG5"), std::string::npos) << missing.error();
}

} // namespace
