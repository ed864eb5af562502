// The Big5-UAO tables against the mapping files themselves, read here line
// by line, and against characters looked up by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "text/big5uao.hpp"

namespace {

using platform::uao_decode;
using platform::uao_encode;

// Every "0xFROM 0xTO" line of a mapping file.
std::vector<std::pair<unsigned, unsigned>> mappings(const std::string& name)
{
    // A file that cannot be opened yields no lines and so an empty list. The callers' counts of
    // pairs or round trips turn that into a failure.
    std::ifstream in(std::string(BIG5VGA_UAO_DIR) + "/" + name);
    std::vector<std::pair<unsigned, unsigned>> pairs;
    std::string line;
    while (std::getline(in, line)) {
        unsigned from = 0, to = 0;
        // Emptiness is tested before line[0] is looked at. Demanding two converted fields drops
        // any line with fewer than two hex numbers.
        if (!line.empty() && line[0] != '#' && std::sscanf(line.c_str(), "0x%x 0x%x", &from, &to) == 2)
            pairs.emplace_back(from, to);
    }
    return pairs;
}

TEST(Big5Uao, DecodesEveryCodeOfTheFileAndNothingElse)
{
    const auto b2u = mappings("uao250-b2u.txt");
    // ASSERT ends the test here, since with a short list the sweep below would report every code
    // missing from it.
    ASSERT_EQ(b2u.size(), 19782u);
    std::map<unsigned, unsigned> decoded;
    int private_use = 0;
    for (const auto& [code, character] : b2u) {
        EXPECT_EQ(uao_decode(static_cast<std::uint16_t>(code)), character) << std::hex << code;
        decoded[code] = character;
        private_use += platform::private_use(character) ? 1 : 0;
    }
    EXPECT_EQ(private_use, 290);
    // The counter is wider than 16 bits: a uint16_t would wrap from 0xFFFF to 0 and the loop would
    // never end.
    for (unsigned code = 0; code <= 0xFFFF; ++code)
        if (!decoded.count(code)) {
            EXPECT_EQ(uao_decode(static_cast<std::uint16_t>(code)), 0u) << std::hex << code;
        }
}

TEST(Big5Uao, EncodesEveryCharacterOfTheFileAndEveryCodeMapsBackToItself)
{
    const auto u2b = mappings("uao250-u2b.txt");
    ASSERT_EQ(u2b.size(), 25916u);
    std::map<unsigned, unsigned> encoded;
    for (const auto& [character, code] : u2b) {
        // Two ASCII bytes are no double-byte form.
        EXPECT_EQ(uao_encode(character), code >= 0x8000 ? code : 0u) << std::hex << character;
        // Recorded even when the code is below 0x8000, so the sweep further down passes over the
        // character.
        encoded[character] = code;
    }
    int round_trips = 0;
    for (const auto& [code, character] : mappings("uao250-b2u.txt")) {
        const auto found = encoded.find(character);
        // Several codes may share a character, and only the one it encodes to can come back.
        // 0xA2A4 decodes to ═, which encodes to 0xF9F9, so 0xA2A4 is skipped and 0xF9F9 is
        // counted.
        if (found == encoded.end() || found->second != code)
            continue;
        ++round_trips;
        EXPECT_EQ(uao_encode(uao_decode(static_cast<std::uint16_t>(code))), code) << std::hex << code;
    }
    EXPECT_EQ(round_trips, 19316);
    // Tries each value up to 0x10000, then one in 256, ending at 0x10FF00; this keeps the upper
    // planes quick. ASSERT stops at the first stray code instead of flooding the log.
    for (char32_t c = 0; c <= 0x10FFFF; c += c < 0x10000 ? 1 : 0x100)
        if (!encoded.count(c)) {
            ASSERT_EQ(uao_encode(c), 0u) << std::hex << static_cast<unsigned>(c);
        }
}

TEST(Big5Uao, KnownCharacters)
{
    struct Case {
        std::uint16_t code;
        char32_t character;
        std::uint16_t encoded; // what the character gives back
    };
    const Case cases[] = {
        {0xB35C, U'許', 0xB35C}, {0xA55C, U'功', 0xA55C}, {0xBB5C, U'蓋', 0xBB5C},
        {0x83F2, U'参', 0x83F2}, {0x9DBA, U'☁', 0x9DBA}, {0x9DBC, U'☂', 0x9DBC},
        {0xA3E1, U'€', 0xA3E1},
        // The tables give double lines the ETEN forms back, not A2A4-A2A7.
        {0xA2A4, U'═', 0xF9F9}, {0xF9F9, U'═', 0xF9F9}, {0xA2A5, U'╞', 0xF9E9},
        {0xA2A7, U'╡', 0xF9EB}, {0xA2A6, U'╪', 0xF9EA},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(uao_decode(c.code), c.character) << std::hex << c.code;
        EXPECT_EQ(uao_encode(c.character), c.encoded) << std::hex << c.code;
    }
    EXPECT_EQ(uao_encode(U'©'), 0u); // only "c "
    EXPECT_EQ(uao_encode(U'A'), 0u);
    // Zero means "no character" here, just as it means "no code" from uao_encode.
    EXPECT_EQ(uao_decode(0x8130), 0u);
    EXPECT_EQ(uao_decode(0xA17F), 0u);
    EXPECT_EQ(uao_decode(0x80A1), 0u);
}

} // namespace
