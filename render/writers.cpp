/*
 * Draws Big5 and single-byte text glyph by glyph in a 24-dot or a 15-dot font. A public writer
 * hands its FontSet constant to one of two shared loops, which split the string into characters,
 * fetch each glyph into a stack buffer and call the set's painter at the left edge worked out so
 * far. The painters go through putglyph, which cuts a glyph into 8-pixel strips for putstrip. The
 * loops keep their place in locals, so nothing carries over from one call to the next.
 */
#include "render/writers.hpp"

#include <cstring>

#include "font/big5index.hpp"
#include "font/glyphfetch.hpp"
#include "render/strip.hpp"

namespace {

// Hands strips 0 .. strips - 1 of a strip-major glyph to putstrip, strip k
// at x + 8k.
void putglyph(const std::uint8_t* glyph, int strips, std::int16_t rows, std::int16_t x, std::int16_t y,
              std::uint8_t colour)
{
    for (int k = 0; k < strips; ++k)
        putstrip(glyph + k * rows, rows, static_cast<std::int16_t>(x + 8 * k), y, colour);
}

// The layout of one font set, for the writers that both sets share.
struct FontSet {
    int narrowadvance; // one half-width cell, before gap
    // The two getters fill a buffer the caller owns; the two painters below must read the same
    // layout that the getters write.
    void (*getwide)(std::uint16_t, std::uint8_t*);
    void (*getnarrow)(std::uint8_t, std::uint8_t*);
    void (*putwide)(const std::uint8_t*, std::int16_t, std::int16_t, std::uint8_t);
    void (*putnarrow)(const std::uint8_t*, std::int16_t, std::int16_t, std::uint8_t);
};

constexpr FontSet set24{12, getwide24, getnarrow24, putwide24, putnarrow24};
constexpr FontSet set15{8, getwide15, getnarrow15, putwide15, putnarrow15};

// Large enough for the glyphs of either set.
constexpr std::size_t widebytes = 72;
// 48 is 2 strips of 24 rows and the 72 above is 3 strips of 24; the 15-dot glyphs need 30 and 15
// bytes, so they fit too.
constexpr std::size_t narrowbytes = 48;

std::uint8_t byteat(const char* text, int position) { return static_cast<std::uint8_t>(text[position]); }

// The length is a signed 16-bit count, as the writers have always taken it.
// The position is an int: the last step over a string of 32767 bytes lands
// on 32768, which a 16-bit position would wrap into a walk without end.
std::int16_t textlength(const char* text) { return static_cast<std::int16_t>(std::strlen(text)); }

// What the last character written was.
enum Previous : std::uint8_t { nothing = 0, narrowchar = 1, widechar = 2 };

// left is moved just before a glyph is painted, by the width of the character before it. With the
// 24-dot set, gap 0 and a narrow, a wide and a narrow character, the left edges are x, x + 12 and
// x + 36.
void writetext(const FontSet& set, const char* text, std::int16_t x, std::int16_t y, std::int16_t gap,
               std::uint8_t colour)
{
    std::uint8_t wide[widebytes];
    std::uint8_t narrow[narrowbytes];
    const std::int16_t length = textlength(text);
    const auto cell = static_cast<std::int16_t>(set.narrowadvance + gap);
    Previous prevkind = nothing;
    std::int16_t left = x;
    int position = 0;

    while (position < length) {
        // Reading position + 1 stays inside the string even for the last byte, where it meets the
        // terminating NUL.
        const std::uint16_t fontindex = big5index(byteat(text, position), byteat(text, position + 1));
        if (fontindex == 0) {
            set.getnarrow(byteat(text, position), narrow);
            // After a wide character this step and the next both apply, which makes two cells;
            // after a narrow one just the next does.
            if (prevkind == widechar)
                left = static_cast<std::int16_t>(left + cell);
            if (position != 0)
                left = static_cast<std::int16_t>(left + cell);
            set.putnarrow(narrow, left, y, colour);
            prevkind = narrowchar;
            position += 1;
        } else {
            set.getwide(fontindex, wide);
            if (prevkind == narrowchar && position != 0)
                left = static_cast<std::int16_t>(left + cell);
            if (prevkind == widechar && position != 0)
                left = static_cast<std::int16_t>(left + 2 * cell);
            set.putwide(wide, left, y, colour);
            prevkind = widechar;
            position += 2;
        }
    }
}

void writewide(const FontSet& set, const char* text, std::int16_t x, std::int16_t y, std::int16_t gap,
               std::uint8_t colour)
{
    std::uint8_t wide[widebytes];
    const std::int16_t length = textlength(text);
    // gap is added once here, while writetext adds it twice for a wide glyph: with gap 2 the
    // 24-dot advance is 26 here and 28 there.
    const auto advance = static_cast<std::int16_t>(2 * set.narrowadvance + gap);
    std::int16_t left = x;

    // An odd length still stays in bounds, since the last pair is the final byte and the NUL.
    for (int position = 0; position < length; position += 2) {
        set.getwide(big5index(byteat(text, position), byteat(text, position + 1)), wide);
        if (position != 0)
            left = static_cast<std::int16_t>(left + advance);
        set.putwide(wide, left, y, colour);
    }
}

} // namespace

void putwide24(const std::uint8_t* glyph, std::int16_t x, std::int16_t y, std::uint8_t colour)
{
    putglyph(glyph, 3, 24, x, y, colour);
}

void putnarrow24(const std::uint8_t* glyph, std::int16_t x, std::int16_t y, std::uint8_t colour)
{
    // Two strips paint up to 16 pixels, though writetext advances by 12 + gap, so the right part
    // of the glyph can overlap the next cell.
    putglyph(glyph, 2, 24, x, y, colour);
}

void putwide15(const std::uint8_t* glyph, std::int16_t x, std::int16_t y, std::uint8_t colour)
{
    putglyph(glyph, 2, 15, x, y, colour);
}

void putnarrow15(const std::uint8_t* glyph, std::int16_t x, std::int16_t y, std::uint8_t colour)
{
    putglyph(glyph, 1, 15, x, y, colour);
}

void writetext24(const char* text, std::int16_t x, std::int16_t y, std::int16_t gap, std::uint8_t colour)
{
    writetext(set24, text, x, y, gap, colour);
}

void writetext15(const char* text, std::int16_t x, std::int16_t y, std::int16_t gap, std::uint8_t colour)
{
    writetext(set15, text, x, y, gap, colour);
}

void writewide24(const char* text, std::int16_t x, std::int16_t y, std::int16_t gap, std::uint8_t colour)
{
    writewide(set24, text, x, y, gap, colour);
}

void writewide15(const char* text, std::int16_t x, std::int16_t y, std::int16_t gap, std::uint8_t colour)
{
    writewide(set15, text, x, y, gap, colour);
}
