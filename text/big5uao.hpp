#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Big5 as Taiwanese BBSes write it, Big5-UAO 2.50, both ways: the tables
// are made at build time from the mapping files in text/uao/ (see their
// README). A code is lead byte << 8 | trail byte; a double-byte code has a
// lead 0x81-0xFE and a trail 0x40-0x7E or 0xA1-0xFE, and every one of those
// 19,782 codes has a character in the tables.
namespace platform {

// Whether byte can lead a Big5-UAO double-byte code.
constexpr bool big5_lead(std::uint8_t byte) { return byte >= 0x81 && byte <= 0xFE; }

// Whether byte can end a Big5-UAO double-byte code.
constexpr bool big5_trail(std::uint8_t byte)
{
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0xA1 && byte <= 0xFE);
}

// Whether c is in the Private Use Area (U+E000-U+F8FF): the tables give 290
// codes such characters, whose meaning is the tables' own, so no font's
// glyph at that code point is the character meant.
constexpr bool private_use(char32_t c) { return c >= 0xE000 && c <= 0xF8FF; }

// The character of a Big5-UAO code; 0 when code is no double-byte code.
char32_t uao_decode(std::uint16_t code);

// The Big5-UAO code of character c; 0 when it has none. A character whose
// only form is two ASCII bytes (the tables map © to "c ") has none.
std::uint16_t uao_encode(char32_t c);

// The UTF-8 form of Big5-UAO text: a double-byte code as its character,
// ASCII as itself, and any other byte (a lead with no trail after it,
// 0x80, 0xFF) as unknown.
std::string big5_to_utf8(std::string_view big5, char unknown = '?');

} // namespace platform
