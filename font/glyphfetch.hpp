#pragma once

#include <cstdint>

// Glyph fetchers: each reads one record from its set's open font files
// (one seek, one read, no cache) and leaves the glyph in dest in
// strip-major form: 8-pixel column strips left to right, one byte a row
// within a strip, top row first, bit 7 the strip's leftmost pixel. Every
// byte of dest that the file did not supply is 0, so an index that no file
// holds, or a file too short for the record, gives a blank glyph.

// The size of the glyph each fetcher leaves in dest.
inline constexpr int wide24bytes = 72;
inline constexpr int narrow24bytes = 48;
inline constexpr int wide15bytes = 30;
inline constexpr int narrow15bytes = 15;

// dest: 72 bytes, 3 strips of 24 rows.
void getwide24(std::uint16_t fontindex, std::uint8_t* dest);

// dest: 48 bytes, 2 strips of 24 rows.
void getnarrow24(std::uint8_t character, std::uint8_t* dest);

// dest: 30 bytes, 2 strips of 15 rows.
void getwide15(std::uint16_t fontindex, std::uint8_t* dest);

// dest: 15 bytes, 1 strip of 15 rows.
void getnarrow15(std::uint8_t character, std::uint8_t* dest);
