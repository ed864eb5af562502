#include "tools/mkfont/charmap.hpp"

#include <array>

namespace mkfont {

namespace {

// The PC's glyphs for the control codes 0x00-0x1F; 0x00 shows nothing.
constexpr std::array<char32_t, 32> pc_controls{
    0,      0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

} // namespace

std::optional<char32_t> cp437char(std::uint8_t byte, Decoder& ibm437)
{
    if (byte < 0x20)
        return byte == 0 ? std::nullopt : std::optional<char32_t>(pc_controls[byte]);
    if (byte == 0x7F)
        return char32_t{0x2302};
    if (byte < 0x7F)
        return char32_t{byte};
    return ibm437.decode(std::string(1, static_cast<char>(byte)));
}

char32_t plainform(char32_t c)
{
    // U+FFE0-U+FFE6: cent, pound, not, macron, broken bar, yen, won.
    constexpr std::array<char32_t, 7> signs{0xA2, 0xA3, 0xAC, 0xAF, 0xA6, 0xA5, 0x20A9};
    if (c >= 0xFF01 && c <= 0xFF5E)
        return c - 0xFEE0;
    if (c >= 0xFFE0 && c <= 0xFFE6)
        return signs[c - 0xFFE0];
    return 0;
}

} // namespace mkfont
