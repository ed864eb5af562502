// Code page 437 against iconv's IBM437 as an outside truth, where iconv has
// the PC's characters; below 0x20 and at 0x7F iconv has the control codes
// themselves, so the symbols the screen showed there are written out here.

#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdint>
#include <set>

#include "text/cp437.hpp"

namespace {

// The character iconv's IBM437 gives for one byte, or 0.
char32_t ibm437(int byte)
{
    const iconv_t cd = iconv_open("UTF-32LE", "IBM437");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return 0;
    char in = static_cast<char>(byte);
    unsigned char out[4] = {};
    char* inp = &in;
    char* outp = reinterpret_cast<char*>(out);
    std::size_t inleft = 1, outleft = sizeof out;
    const bool ok = iconv(cd, &inp, &inleft, &outp, &outleft) != static_cast<std::size_t>(-1) && outleft == 0;
    iconv_close(cd);
    return ok ? static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | static_cast<std::uint32_t>(out[3]) << 24)
              : 0;
}

TEST(Cp437, PrintableBytesAreIconvsIbm437)
{
    ASSERT_EQ(ibm437('A'), U'A') << "iconv lacks IBM437";
    for (int byte = 0x20; byte <= 0xFF; ++byte) {
        if (byte == 0x7F)
            continue;
        EXPECT_EQ(platform::cp437[byte], ibm437(byte)) << std::hex << byte;
    }
}

TEST(Cp437, ControlCodesAreThePcsSymbols)
{
    const std::pair<int, char32_t> cases[] = {
        {0x00, 0},      {0x01, 0x263A}, {0x02, 0x263B}, {0x03, 0x2665}, {0x07, 0x2022}, {0x08, 0x25D8},
        {0x0A, 0x25D9}, {0x0D, 0x266A}, {0x10, 0x25BA}, {0x14, 0x00B6}, {0x15, 0x00A7}, {0x1B, 0x2190},
        {0x1C, 0x221F}, {0x1F, 0x25BC}, {0x7F, 0x2302},
    };
    for (const auto& [byte, expected] : cases)
        EXPECT_EQ(platform::cp437[byte], expected) << std::hex << byte;
}

// What the window types and the exporter names must lead back to one byte.
TEST(Cp437, NoTwoBytesShareACharacter)
{
    std::set<char32_t> seen;
    for (int byte = 1; byte <= 0xFF; ++byte)
        EXPECT_TRUE(seen.insert(platform::cp437[byte]).second) << std::hex << byte;
}

} // namespace
