/*
 * Checks the UTF-8 helpers on single characters: encoding, length and decoding must agree at the
 * bounds of each length, and a prefix test must tell unfinished characters from impossible ones.
 */
#include <gtest/gtest.h>

#include <string>

#include "text/utf8.hpp"

namespace {

// Each length of character at its bounds, its bytes written out by hand.
TEST(Utf8, CodePointsAndTheirBytesBothWays)
{
    // As an example, U+4E2D splits into the bits 0100, 111000 and 101101, which behind their
    // markers make E4 B8 AD.
    const struct {
        char32_t code;
        const char* bytes;
    } cases[] = {
        {0x0000, ""}, // the empty string's terminator stands for NUL below
        {0x0041, "A"},
        {0x007F, "\x7F"},
        {0x0080, "\xC2\x80"},
        {0x00E9, "\xC3\xA9"},
        {0x07FF, "\xDF\xBF"},
        {0x0800, "\xE0\xA0\x80"},
        {0x4E2D, "\xE4\xB8\xAD"},
        {0xD7FF, "\xED\x9F\xBF"},
        {0xFFFD, "\xEF\xBF\xBD"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& c : cases) {
        // A C string ends at its first NUL, so the one-byte string for U+0000 is built by count.
        const std::string bytes = c.code == 0 ? std::string(1, '\0') : std::string(c.bytes);
        // The leading "x" shows that encoding appends and does not replace.
        std::string encoded = "x";
        platform::append_utf8(c.code, &encoded);
        EXPECT_EQ(encoded, "x" + bytes) << std::hex << static_cast<unsigned>(c.code);
        EXPECT_EQ(platform::utf8_length(bytes.data(), bytes.size()), bytes.size());
        EXPECT_EQ(platform::utf8_decode(bytes), c.code) << testing::PrintToString(bytes);
    }
}

TEST(Utf8, BeginningsThatMoreBytesComplete)
{
    EXPECT_TRUE(platform::utf8_could_begin("\xE4"));
    EXPECT_TRUE(platform::utf8_could_begin("\xE4\xB8"));
    EXPECT_TRUE(platform::utf8_could_begin("\xF0\x9F\x98"));
    EXPECT_FALSE(platform::utf8_could_begin("\xE0\x80")) << "overlong whatever follows";
    EXPECT_FALSE(platform::utf8_could_begin("\xED\xA0")) << "a surrogate";
    // A continuation byte can never start a character.
    EXPECT_FALSE(platform::utf8_could_begin("\x80"));
    EXPECT_FALSE(platform::utf8_could_begin("\xF0\x9F\x98\x80")) << "four bytes are whole or nothing";
}

} // namespace
