// Text that a message quotes from a file or a command line reaches the
// user's terminal with its controls written out: nothing in it can set the
// terminal's title or clipboard, clear its screen or type into its shell.
#include <gtest/gtest.h>

#include <string>

#include "text/controls.hpp"

namespace {

TEST(ShownControls, EveryControlIsNamedAndEveryPrintableCharacterKept)
{
    const struct {
        std::string text, shown;
    } cases[] = {
        {"plain title", "plain title"},
        {"\x1b]0;owned\x07", "ESC]0;owned^G"},
        {"\x1b[2J\x1b[6n", "ESC[2JESC[6n"},
        {"\x1b]52;c;aGVsbG8=\x1b\\", "ESC]52;c;aGVsbG8=ESC\\"},
        {std::string("a\0b", 3), "a^@b"},
        {"\r\n\t\x7f", "^M^J^I^?"},
        {"\x1f", "^_"},
        // C1 in UTF-8 and in its 8-bit form: CSI, OSC, ST.
        {"\xC2\x9BJ", "\\x9BJ"},
        {"\xC2\x9Dtitle\xC2\x9C", "\\x9Dtitle\\x9C"},
        {"\x9B?25l", "\\x9B?25l"},
        {"\x80\x9F", "\\x80\\x9F"},
        // Printable characters beyond ASCII stay: UTF-8 whose continuation
        // bytes fall in 0x80-0x9F (文 is E6 96 87), U+00A0 and up, and Big5
        // bytes, which are no UTF-8.
        {"\xE4\xB8\xAD\xE6\x96\x87", "\xE4\xB8\xAD\xE6\x96\x87"},
        {"\xC2\xA0\xC3\xA9", "\xC2\xA0\xC3\xA9"},
        {"\xA4\xA4\xA4\xE5", "\xA4\xA4\xA4\xE5"},
        {"\xC2", "\xC2"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::shown_controls(c.text), c.shown) << testing::PrintToString(c.text);
}

// Whatever the bytes, what comes out holds no control a terminal acts on.
TEST(ShownControls, NoByteStringKeepsAControl)
{
    std::string every_pair;
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            every_pair += static_cast<char>(a);
            every_pair += static_cast<char>(b);
        }
    const std::string shown = platform::shown_controls(every_pair);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto c = static_cast<unsigned char>(shown[i]);
        ASSERT_FALSE(c < 0x20 || c == 0x7F) << "at " << i;
        if (c == 0xC2 && i + 1 < shown.size()) {
            const auto next = static_cast<unsigned char>(shown[i + 1]);
            ASSERT_FALSE(next >= 0x80 && next <= 0x9F) << "at " << i;
        }
    }
}

} // namespace
