#include "tools/mkfont/charmap.hpp"

#include <array>

namespace mkfont {

char32_t plain_form(char32_t c)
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
