#pragma once

#include <cstdint>

// Glyph painters: paint a strip-major glyph with its top-left pixel at
// (x, y), strip by strip from the left, through putstrip.

// glyph: 72 bytes, 3 strips of 24 rows.
void putwide24(const std::uint8_t* glyph, std::int16_t x, std::int16_t y, std::uint8_t colour);
// glyph: 48 bytes, 2 strips of 24 rows.
void putnarrow24(const std::uint8_t* glyph, std::int16_t x, std::int16_t y, std::uint8_t colour);
// glyph: 30 bytes, 2 strips of 15 rows.
void putwide15(const std::uint8_t* glyph, std::int16_t x, std::int16_t y, std::uint8_t colour);
// glyph: 15 bytes, 1 strip of 15 rows.
void putnarrow15(const std::uint8_t* glyph, std::int16_t x, std::int16_t y, std::uint8_t colour);

// Text writers: draw a NUL-terminated string on one line, its first glyph's
// top-left pixel at (x, y), fetching every glyph from the set's font files.
// No clipping, no wrapping: left edges go on past the screen as they are.
//
// Mixed writers: Big5 double-byte characters and single-byte characters.
// A single-byte glyph advances 12 + gap (15-dot: 8 + gap), a double-byte
// glyph 24 + 2 * gap (15-dot: 16 + 2 * gap). The last byte is always
// single-byte, since it pairs with the terminating NUL.
void writetext24(const char* text, std::int16_t x, std::int16_t y, std::int16_t gap, std::uint8_t colour);
void writetext15(const char* text, std::int16_t x, std::int16_t y, std::int16_t gap, std::uint8_t colour);

// Double-byte-only writers: every two bytes are one double-byte glyph
// advancing 24 + gap (15-dot: 16 + gap); a pair that is no Big5 character
// is drawn as the glyph of font index 0, which is blank.
void writewide24(const char* text, std::int16_t x, std::int16_t y, std::int16_t gap, std::uint8_t colour);
void writewide15(const char* text, std::int16_t x, std::int16_t y, std::int16_t gap, std::uint8_t colour);
