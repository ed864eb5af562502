#include "big5index.hpp"

// Index windows, one per double-byte font file of a set. A lead byte owns a
// row of 157 indices: trail 40-7E are columns 0-62, trail A1-FE columns 63-156.
//
//   index          Big5 codes            file      records
//   8001-805E      C6A1-C6FE             SPCFSUPP  0-93
//   805F-816D      C740-C7FE, C840-C8D3  SPCFSUPP  94-364
//   816E-8198      C8D4-C8FE             none
//   8400-8597      A140-A3BF             SPCFONT   0-407
//   8598-85D6      A3C0-A3FE             none
//   8800-9D18      A440-C67E             STDFONT   0-5400
//   9D19-BB25      C940-F9FE             STDFONT   5401-13093
//
// C6A1-C6FE is tested before the blocks because lead C6 also opens the
// A4-C6 block; that block's row C6 therefore ends at column 62.
std::uint16_t big5index(std::uint8_t lead, std::uint8_t trail)
{
    if (lead == 0xC6 && trail >= 0xA1 && trail <= 0xFE)
        return static_cast<std::uint16_t>(0x8001 + (trail - 0xA1));

    unsigned base;
    unsigned first;
    if (lead >= 0xA1 && lead <= 0xA3) {
        base = 0x8400;
        first = 0xA1;
    } else if (lead >= 0xA4 && lead <= 0xC6) {
        base = 0x8800;
        first = 0xA4;
    } else if (lead >= 0xC7 && lead <= 0xC8) {
        base = 0x805F;
        first = 0xC7;
    } else if (lead >= 0xC9 && lead <= 0xF9) {
        base = 0x9D19;
        first = 0xC9;
    } else {
        return 0;
    }

    unsigned column;
    if (trail >= 0x40 && trail <= 0x7E)
        column = trail - 0x40u;
    else if (trail >= 0xA1 && trail <= 0xFE)
        column = trail - 0x62u;
    else
        return 0;

    return static_cast<std::uint16_t>(base + (lead - first) * 157u + column);
}
