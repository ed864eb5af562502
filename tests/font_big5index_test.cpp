#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "font/big5index.hpp"

namespace {

struct Example {
    unsigned code;  // lead byte, then trail byte
    unsigned index; // 0: not a double-byte character
};

std::uint16_t indexof(unsigned code)
{
    return big5index(static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code & 0xFF));
}

// The first and last code of each file's code ranges, the codes just past
// them, and a character inside (A4A4, 中), with their indices worked out by
// hand: 0x8400 + record in SPCFONT, 0x8800 + record in STDFONT, 0x8000 +
// record + 1 in SPCFSUPP, 157 records to a lead byte.
TEST(Big5Index, RangeEdgesAndTheirNeighbours)
{
    const Example examples[] = {
        {0xA140, 0x8400}, {0xA149, 0x8409}, {0xA3BF, 0x8597}, {0xA3C0, 0x8598}, {0xA440, 0x8800},
        {0xA4A4, 0x8842}, {0xC640, 0x9CDA}, {0xC67E, 0x9D18}, {0xC6A1, 0x8001}, {0xC6FE, 0x805E},
        {0xC740, 0x805F}, {0xC8D3, 0x816D}, {0xC8D4, 0x816E}, {0xC940, 0x9D19}, {0xF9FE, 0xBB25},
        // Trail bytes 7F-A0 take no indices; one row follows the other.
        {0xA47E, 0x883E}, {0xA4A1, 0x883F}, {0xA4FE, 0x889C}, {0xA540, 0x889D},
        {0xC8FE, 0x8198}, {0xA3FE, 0x85D6},
    };
    for (const Example& e : examples)
        EXPECT_EQ(indexof(e.code), e.index) << std::hex << e.code;
}

TEST(Big5Index, PairsThatAreNoDoubleByteCharacter)
{
    const unsigned zero[] = {
        0x41A4, 0xA0A1, 0xFA40, 0x0000, 0x8140, 0xFF40, 0xFE40,                // no lead byte
        0xA400, 0xA43F, 0xA47F, 0xA4A0, 0xA4FF, 0xA420, 0xA430, 0xF900, 0xA100, // no trail byte
        0xC67F, 0xC6FF, 0xC6A0, 0xC63F,                                         // lead C6 split
    };
    for (unsigned code : zero)
        EXPECT_EQ(indexof(code), 0u) << std::hex << code;
}

bool istrail(unsigned t) { return (t >= 0x40 && t <= 0x7E) || (t >= 0xA1 && t <= 0xFE); }

// Over all 65,536 pairs: a pair has an index exactly when its lead byte is
// A1-F9 and its trail byte has a column; no two pairs share an index; and
// each window numbers its codes in code order without a gap.
TEST(Big5Index, EveryPairOnceAndTheWindowsInCodeOrder)
{
    struct Window {
        unsigned first, last;
        std::size_t records;
    };
    const Window windows[] = {{0x8001, 0x816D, 365}, {0x8400, 0x8597, 408}, {0x8800, 0xBB25, 13094}};

    std::map<unsigned, unsigned> code_of; // index -> code
    std::map<int, std::vector<unsigned>> codes_in;  // window -> codes, in code order
    std::size_t outside = 0;
    for (unsigned lead = 0; lead < 256; ++lead) {
        for (unsigned trail = 0; trail < 256; ++trail) {
            const unsigned index = big5index(static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail));
            const bool doublebyte = lead >= 0xA1 && lead <= 0xF9 && istrail(trail);
            ASSERT_EQ(index != 0, doublebyte) << std::hex << lead << " " << trail;
            if (!index)
                continue;
            ASSERT_GE(index, 0x8001u);
            ASSERT_LE(index, 0xBB25u);
            ASSERT_TRUE(code_of.emplace(index, lead << 8 | trail).second) << "index " << std::hex << index << " twice";
            int window = -1;
            for (int w = 0; w < 3; ++w)
                if (index >= windows[w].first && index <= windows[w].last)
                    window = w;
            if (window < 0)
                ++outside;
            else
                codes_in[window].push_back(lead << 8 | trail);
        }
    }
    EXPECT_EQ(outside, 43u + 63u) << "C8D4-C8FE and A3C0-A3FE lie in no window";

    for (int w = 0; w < 3; ++w) {
        const std::vector<unsigned>& codes = codes_in[w];
        ASSERT_EQ(codes.size(), windows[w].records) << "window " << w;
        // The pairs were visited in code order; record n is the nth code.
        for (std::size_t n = 0; n < codes.size(); ++n)
            ASSERT_EQ(indexof(codes[n]), windows[w].first + n) << "window " << w << " record " << n;
    }
    EXPECT_EQ(codes_in[0].front(), 0xC6A1u);
    EXPECT_EQ(codes_in[0].back(), 0xC8D3u);
    EXPECT_EQ(codes_in[1].front(), 0xA140u);
    EXPECT_EQ(codes_in[1].back(), 0xA3BFu);
    EXPECT_EQ(codes_in[2].front(), 0xA440u);
    EXPECT_EQ(codes_in[2][5400], 0xC67Eu);
    EXPECT_EQ(codes_in[2][5401], 0xC940u);
    EXPECT_EQ(codes_in[2].back(), 0xF9FEu);
}

} // namespace
