#pragma once

#include <cstdint>
#include <span>

// One cell of the ANSI screen: one byte, as Big5 BBS clients keep it, with
// the colours and attributes it was written in. A Big5 lead byte and the
// byte of the next cell on the same row draw as one double-byte character,
// whatever wrote them: this is what gives a character two colours, and a
// byte written over the second half of a character pairs with the lead
// that is left.
namespace ansi {

namespace cellflag {
inline constexpr std::uint8_t blink = 1;        // SGR 5 or 6
inline constexpr std::uint8_t conceal = 2;      // SGR 8: drawn in its background
inline constexpr std::uint8_t line_drawing = 4; // written in DEC line drawing (ESC ( 0): never pairs
inline constexpr std::uint8_t underline = 8;    // SGR 4: the pixel row above the cell's bottom one, in the foreground
} // namespace cellflag

struct Cell {
    std::uint8_t byte = ' ';
    std::uint8_t foreground = 7; // VGA colour 0-15, bold and reverse applied
    std::uint8_t background = 0; // VGA colour 0-15 (8-15 from SGR 100-107); iCE colours brighten
                                 // a blinking cell's 0-7 when painted
    std::uint8_t flags = 0;      // cellflag bits

    friend bool operator==(const Cell&, const Cell&) = default;
};

// Whether cells[column] and cells[column + 1] draw as one double-byte
// character: a Big5-UAO lead (0x81-0xFE) and trail (0x40-0x7E, 0xA1-0xFE),
// neither in line drawing, whether or not the eight font files hold the
// code. Pairing runs from the row's first cell, so a cell that is
// the second half of a pair never leads one.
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
