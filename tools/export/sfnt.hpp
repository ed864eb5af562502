#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fontexport {

// Reading and mending an sfnt (OpenType) font in memory, as much as the
// OTB fonts of fonttosfnt need. The layout read:
//
//   offset           content
//   4                numTables (u16)
//   12 + 16 * i      table record i: tag, checksum, offset, length (u32 each)
//   head + 8         checkSumAdjustment (u32)
//   head + 18        unitsPerEm (u16)
//   hhea + 10        advanceWidthMax (u16)
//   hhea + 34        numberOfHMetrics (u16)
//   hmtx + 4 * g     glyph g's advanceWidth (u16), lsb (i16)
//   cmap + 2         numTables (u16), then (platform, encoding, offset)
//                    records; a subtable of format 4 (segments) or 12
//                    (groups) maps Unicode to glyphs
//
// All values big-endian; a checksum is the sum of a table's u32 words,
// zero-padded to a multiple of 4.

// Sets every glyph's advance to the nearest whole number of half ems. The
// fonts of big5vga-export hold nothing else (double-byte glyphs advance a
// whole em of their line, single-byte ones half an em), but fonttosfnt
// writes each advance half a pixel wider, which programs that lay text out
// by the font's metrics (HarfBuzz) round to 25 pixels for 24, and 13 for
// 12. Mends advanceWidthMax and the checksums to match. On a font it cannot
// read, returns false and sets *error to one line.
bool half_em_advances(std::vector<std::uint8_t>& font, std::string* error);

// The characters of wanted, in their order, that the font's Unicode cmap
// maps to no glyph (all of them when it has no Unicode cmap).
std::vector<char32_t> unmapped_characters(const std::vector<std::uint8_t>& font, const std::vector<char32_t>& wanted);

} // namespace fontexport
