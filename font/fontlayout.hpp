#pragma once

#include <array>
#include <cstdint>

// The eight font files, the one place that says how they are laid out.
// Two sets (24-dot and 15-dot) of four files each; a file is a plain run of
// records, record n at byte n * recordbytes, one glyph a record: its rows
// top to bottom, each row's bytes left to right, bit 7 the leftmost pixel.
//
//   file         kind           glyph    record  records  record number
//   STDFONT.24   standard       24 x 24  72      13094    index - 0x8800
//   SPCFONT.24   special        24 x 24  72      408      index - 0x8400
//   SPCFSUPP.24  supplementary  24 x 24  72      365      index - 0x8001
//   ASCFONT.24   singlebyte     16 x 24  48      256      character byte
//   STDFONT.15   standard       16 x 15  30      13094    index - 0x8800
//   SPCFONT.15   special        16 x 15  30      408      index - 0x8400
//   SPCFSUPP.15  supplementary  16 x 15  30      365      index - 0x8001
//   ASCFONT.15   singlebyte      8 x 15  15      256      character byte
//
// The table lists each set in the order the system opens it; the three
// double-byte kinds serve the font index windows of big5index.

// uao: the two files of our own for the Big5-UAO codes the eight lack
// (font/uaofont.hpp), laid out as the double-byte files are.
enum class FontKind : std::uint8_t { standard, special, supplementary, singlebyte, uao };

struct FontFileLayout {
    const char* name;         // "STDFONT.24"
    int dots;                 // 24 or 15: the set
    FontKind kind;
    int width, height;        // the glyph, in pixels; width a multiple of 8
    int recordbytes;          // width / 8 * height
    int records;
    std::uint16_t firstindex; // font index of record 0; 0 for a single-byte file

    constexpr bool doublebyte() const { return kind != FontKind::singlebyte; }
    // The last font index of the file's window (double-byte files).
    constexpr std::uint16_t lastindex() const { return static_cast<std::uint16_t>(firstindex + records - 1); }
};

inline constexpr std::array<FontFileLayout, 8> fontlayout{{
    {"STDFONT.24", 24, FontKind::standard, 24, 24, 72, 13094, 0x8800},
    {"SPCFONT.24", 24, FontKind::special, 24, 24, 72, 408, 0x8400},
    {"SPCFSUPP.24", 24, FontKind::supplementary, 24, 24, 72, 365, 0x8001},
    {"ASCFONT.24", 24, FontKind::singlebyte, 16, 24, 48, 256, 0},
    {"STDFONT.15", 15, FontKind::standard, 16, 15, 30, 13094, 0x8800},
    {"SPCFONT.15", 15, FontKind::special, 16, 15, 30, 408, 0x8400},
    {"SPCFSUPP.15", 15, FontKind::supplementary, 16, 15, 30, 365, 0x8001},
    {"ASCFONT.15", 15, FontKind::singlebyte, 8, 15, 15, 256, 0},
}};

// The position in fontlayout of a set's file of a kind.
constexpr std::size_t fontslot(int dots, FontKind kind)
{
    for (std::size_t i = 0; i < fontlayout.size(); ++i)
        if (fontlayout[i].dots == dots && fontlayout[i].kind == kind)
            return i;
    return fontlayout.size();
}

// A set's file of a kind.
constexpr const FontFileLayout& fontfilelayout(int dots, FontKind kind) { return fontlayout[fontslot(dots, kind)]; }

// Whether a double-byte file holds a record for a font index (big5index);
// both sets hold the same indices. False for 0, and for the valid Big5
// codes A3C0-A3FE and C8D4-C8FE, which lie in no file's window.
constexpr bool indexhasrecord(std::uint16_t index)
{
    for (const FontFileLayout& f : fontlayout)
        if (f.doublebyte() && index >= f.firstindex && index <= f.lastindex())
            return true;
    return false;
}

static_assert([] {
    for (const FontFileLayout& f : fontlayout)
        if (f.width % 8 != 0 || f.recordbytes != f.width / 8 * f.height)
            return false;
    return true;
}(), "a record holds one glyph, 8 pixels a byte");
