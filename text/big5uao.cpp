/*
 * Converts between Big5-UAO codes and Unicode through generated tables. Decoding computes an index
 * into a flat lead-by-trail grid, while encoding runs a binary search over the sorted characters
 * and takes the code at the same index of a parallel array. big5_to_utf8 pairs up the bytes of a
 * text and passes each code through uao_decode to append_utf8.
 */
#include "text/big5uao.hpp"

#include <algorithm>
#include <cstddef>

#include "text/utf8.hpp"

// Made by big5vga_uaogen (text/uaogen.cpp): the lead-by-trail grid of
// characters, and the characters that have a code, sorted, with their codes.
namespace platform::uaotables {
extern const char16_t decode[];
extern const std::uint16_t encode_count;
extern const char16_t encode_characters[];
extern const std::uint16_t encode_codes[];
} // namespace platform::uaotables

namespace platform {

char32_t uao_decode(std::uint16_t code)
{
    const auto lead = static_cast<std::uint8_t>(code >> 8);
    const auto trail = static_cast<std::uint8_t>(code & 0xFF);
    if (!big5_lead(lead) || !big5_trail(trail))
        return 0;
    // Trails 0x40-0x7E fill columns 0-62 and 0xA1-0xFE columns 63-156, so a row has 157 entries:
    // 0xA440 is at 35 * 157 + 0 = 5495.
    const int position = trail <= 0x7E ? trail - 0x40 : trail - 0xA1 + 63;
    return uaotables::decode[static_cast<std::size_t>((lead - 0x81) * 157 + position)];
}

std::uint16_t uao_encode(char32_t c)
{
    // Past this check the cast to char16_t below loses no bits.
    if (c < 0x80 || c > 0xFFFF)
        return 0;
    const char16_t* begin = uaotables::encode_characters;
    const char16_t* end = begin + uaotables::encode_count;
    const char16_t* found = std::lower_bound(begin, end, static_cast<char16_t>(c));
    return found != end && *found == c ? uaotables::encode_codes[found - begin] : 0;
}

std::string big5_to_utf8(std::string_view big5, char unknown)
{
    std::string text;
    text.reserve(big5.size() * 3 / 2);
    for (std::size_t i = 0; i < big5.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(big5[i]);
        if (byte < 0x80) {
            text.push_back(static_cast<char>(byte));
            continue;
        }
        if (i + 1 < big5.size() && big5_lead(byte) && big5_trail(static_cast<std::uint8_t>(big5[i + 1]))) {
            append_utf8(uao_decode(static_cast<std::uint16_t>(byte << 8 | static_cast<std::uint8_t>(big5[i + 1]))),
                        &text);
            // Skips the trail, which may itself be an ASCII value such as 0x5C.
            ++i;
            continue;
        }
        // Replaces this byte alone; the next is read afresh, so 0xA4 0x20 keeps its space.
        text.push_back(unknown);
    }
    return text;
}

} // namespace platform
