#include "ansi/cell.hpp"

#include <array>

#include "text/big5uao.hpp"

namespace ansi {

namespace {

// Big5 as BBSes write it (Big5-UAO): whatever the font files hold, so that
// a code the eight files lack still takes its two cells and the bytes
// after it pair as they were written.
bool pair(const Cell& lead, const Cell& trail)
{
    const unsigned flags = lead.flags | trail.flags;
    if ((flags & (cellflag::line_drawing | cellflag::utf8_cell)) == 0)
        return platform::big5_lead(lead.byte) && platform::big5_trail(trail.byte);
    return (lead.flags & cellflag::left_half) != 0 && (trail.flags & cellflag::right_half) != 0;
}

// DEC special graphics 0x5F-0x7E as code page 437 glyphs; where the code
// page has no such character (scan lines, the symbols for controls), the
// nearest it has.
constexpr std::array<std::uint8_t, 32> dec_graphics{
    0x20, // 5F blank
    0x04, // 60 diamond
    0xB1, // 61 checker board
    0x1A, // 62 HT symbol
    0x17, // 63 FF symbol
    0x1B, // 64 CR symbol
    0x19, // 65 LF symbol
    0xF8, // 66 degree
    0xF1, // 67 plus-minus
    0x0A, // 68 NL symbol
    0x12, // 69 VT symbol
    0xD9, // 6A lower right corner
    0xBF, // 6B upper right corner
    0xDA, // 6C upper left corner
    0xC0, // 6D lower left corner
    0xC5, // 6E crossing lines
    0xC4, // 6F scan line 1
    0xC4, // 70 scan line 3
    0xC4, // 71 horizontal line (scan line 5)
    0xC4, // 72 scan line 7
    0x5F, // 73 scan line 9
    0xC3, // 74 left tee
    0xB4, // 75 right tee
    0xC1, // 76 bottom tee
    0xC2, // 77 top tee
    0xB3, // 78 vertical line
    0xF3, // 79 less than or equal
    0xF2, // 7A greater than or equal
    0xE3, // 7B pi
    0xF0, // 7C not equal (the code page has none: identical to)
    0x9C, // 7D pound sign
    0xFA, // 7E centred dot
};

} // namespace

bool pairs_at(std::span<const Cell> row, int column)
{
    const int size = static_cast<int>(row.size());
    if (column < 0 || column + 1 >= size)
        return false;
    int c = 0;
    while (c < column)
        c += pair(row[c], row[c + 1]) ? 2 : 1;
    return c == column && pair(row[c], row[c + 1]);
}

bool may_lead(std::uint8_t byte) { return platform::big5_lead(byte); }

bool line_drawing_byte(std::uint8_t byte)
{
    return (byte >= 0x5F && byte <= 0x7E) || byte == '+' || byte == ',' || byte == '-' || byte == '.' ||
           byte == '0';
}

std::uint8_t line_drawing_glyph(std::uint8_t byte)
{
    switch (byte) {
    case '+':
        return 0x10; // arrow pointing right
    case ',':
        return 0x11; // arrow pointing left
    case '-':
        return 0x1E; // arrow pointing up
    case '.':
        return 0x1F; // arrow pointing down
    case '0':
        return 0xDB; // solid block
    default:
        break;
    }
    if (byte >= 0x5F && byte <= 0x7E)
        return dec_graphics[static_cast<std::size_t>(byte - 0x5F)];
    return byte;
}

} // namespace ansi
