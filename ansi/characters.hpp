#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>

#include "ansi/cell.hpp"

// What a character that a program in a UTF-8 locale writes becomes on a
// UTF-8 screen: as many cells as the program counts for it, and the glyph
// that draws it there.
//
//   width 1   its code page 437 glyph where the code page holds it; else its
//             Big5 glyph narrowed to one cell; else '?'
//   width 2   its Big5 glyph; else a box of the two cells
//   width 0   joined to the character before it, not drawn
//   -1        (unprintable) one cell, '?'
namespace ansi {

// The columns a program counts for c: glibc's wcwidth in the C.UTF-8
// locale, taken through newlocale and uselocale so that the process's own
// locale never changes it. -1 for what glibc holds unprintable (controls,
// unassigned code points); 1 for every character when the C library has no
// C.UTF-8.
int program_width(char32_t c);

// The Big5 code (lead << 8 | trail) whose glyph draws c, through the
// Big5-UAO tables; 0 when Big5 has no double-byte form of it.
std::uint16_t big5_form(char32_t c);

// The code page 437 byte whose glyph is c: ASCII itself, the PC's symbols
// 0x01-0x1F and 0x7F, and 0x80-0xFF; 0 when the code page lacks c.
std::uint8_t cp437_form(char32_t c);

// How a UTF-8 screen shows one character.
struct Drawing {
    int cells = 1;           // 0: joins the character before; 1 or 2
    std::uint8_t byte = '?'; // one cell: the code page 437 glyph, '?' when none
    std::uint16_t big5 = 0;  // one cell: the glyph narrowed (0: none); two: the glyph (0: a box)
};

// drawing_of's answers, worked out once a character: width and Big5 form
// cost a locale switch and a table look-up each.
class Drawings {
public:
    Drawing of(char32_t c);

private:
    std::unordered_map<char32_t, Drawing> known_;
};

// The UTF-8 text of cells first to last of a UTF-8 screen's row: the
// characters written there, marks included, whatever was drawn; a two-cell
// character once, from either half; a half whose other half is gone, and a
// cell never written, as the space it shows. characters is the row's
// Characters, as many as cells.
std::string copied_text(std::span<const Cell> row, std::span<const Character> characters, int first, int last);

} // namespace ansi
