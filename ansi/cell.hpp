#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// One cell of the ANSI screen: one byte, as Big5 BBS clients keep it, with
// the colours and attributes it was written in. A Big5 lead byte and the
// byte of the next cell on the same row draw as one double-byte character,
// whatever wrote them: this is what gives a character two colours, and a
// byte written over the second half of a character pairs with the lead
// that is left.
//
// A screen that reads UTF-8 keeps a Character beside each cell, and marks
// every cell it writes with one of single, left_half and right_half: such
// cells pair only as the two halves of one character, never by their
// bytes, so the Big5 rule above is not consulted for them.
namespace ansi {

namespace cellflag {
inline constexpr std::uint8_t blink = 1;        // SGR 5 or 6
inline constexpr std::uint8_t conceal = 2;      // SGR 8: drawn in its background
inline constexpr std::uint8_t line_drawing = 4; // written in DEC line drawing (ESC ( 0): never pairs
inline constexpr std::uint8_t underline = 8;    // SGR 4: the pixel row above the cell's bottom one, in the foreground
// UTF-8 screens only. single: a one-cell character, its byte a code page
// 437 glyph (or a narrowed double-byte glyph, Character::narrow); left_half
// and right_half: a two-cell character, the Big5 lead and trail bytes of its
// glyph in the two cells, or 0 and 0 for a box where Big5 has no form.
inline constexpr std::uint8_t single = 16;
inline constexpr std::uint8_t left_half = 32;
inline constexpr std::uint8_t right_half = 64;
inline constexpr std::uint8_t utf8_cell = single | left_half | right_half;
} // namespace cellflag

struct Cell {
    std::uint8_t byte = ' ';
    std::uint8_t foreground = 7; // VGA colour 0-15, bold and reverse applied
    std::uint8_t background = 0; // VGA colour 0-15 (8-15 from SGR 100-107); iCE colours brighten
                                 // a blinking cell's 0-7 when painted
    std::uint8_t flags = 0;      // cellflag bits

    friend bool operator==(const Cell&, const Cell&) = default;
};

// What a cell of a UTF-8 screen holds beside its Cell: the characters the
// program wrote there, given back when the cell is copied whatever was drawn,
// and the double-byte glyph that a one-cell character is drawn narrowed from.
struct Character {
    static constexpr std::size_t max_marks = 2;
    char32_t code = U' ';        // 0 in the right half of a two-cell character
    std::uint16_t narrow = 0;    // a single cell drawn from this Big5 code's glyph, two columns of dots made one
    std::uint8_t mark_count = 0; // how many of marks are held
    // Characters of width 0 written after it (combining marks, joiners):
    // joined to it and not drawn; past max_marks they are dropped.
    std::array<char32_t, max_marks> marks{};

    friend bool operator==(const Character&, const Character&) = default;
};

// Whether cells[column] and cells[column + 1] draw as one double-byte
// character: a Big5-UAO lead (0x81-0xFE) and trail (0x40-0x7E, 0xA1-0xFE),
// neither in line drawing, whether or not the eight font files hold the
// code; in a UTF-8 screen, a left_half and the right_half after it.
// Pairing runs from the row's first cell, so a cell that is the second
// half of a pair never leads one.
bool pairs_at(std::span<const Cell> row, int column);

// Whether byte can begin a Big5-UAO double-byte code (0x81-0xFE): some
// byte after it makes a character.
bool may_lead(std::uint8_t byte);

// Whether a cell written in DEC line drawing takes this byte as a drawing
// character: 0x5F-0x7E, and + , - . 0 for the arrows and the block that
// terminfo's acsc names.
bool line_drawing_byte(std::uint8_t byte);

// The code page 437 glyph that draws the DEC line drawing character byte
// (the single-byte font files hold code page 437); byte itself for any
// other.
std::uint8_t line_drawing_glyph(std::uint8_t byte);

} // namespace ansi
