#pragma once

#include <array>

namespace platform {

// Code page 437 as the PC's screen showed it: the character of each byte.
//   0x00       none (0)
//   0x01-0x1F  the symbols the PC drew for the control codes, U+263A to U+25BC
//   0x20-0x7E  ASCII
//   0x7F       U+2302, the house
//   0x80-0xFF  accented letters, box drawing, Greek letters and mathematics
extern const std::array<char32_t, 256> cp437;

// The byte of 0x80-0xFF whose character is c, or -1 when none is.
int cp437_byte(char32_t c);

} // namespace platform
