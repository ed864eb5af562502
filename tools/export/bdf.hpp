#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/export/fontdir.hpp"
#include "tools/export/unicodemap.hpp"

namespace fontexport {

// The vertical metrics of a set's BDF font. The 24-dot set is a 24-pixel
// line; the 15-dot set a 16-pixel line (the double-byte advance, and the
// system's line pitch) whose glyphs are 15 rows, top-aligned, with the
// 16th row empty below them. Both baselines are where big5vga-mkfont puts
// the single-byte glyphs' baseline: 19 of 24 rows above it, 12 of 15.
struct SetMetrics {
    int pixel_size; // PIXEL_SIZE and the line's height
    int ascent;    // FONT_ASCENT
    int descent;   // FONT_DESCENT
    int y_offset;   // BBX y offset of every glyph: its bottom row below the baseline
};
SetMetrics set_metrics(int dots);

// The pen's advance after a glyph of a file: its width, but for the 24-dot
// single-byte glyphs, whose 16-column cells are set 12 pixels apart.
int advance(const FontFileLayout& file);

// One glyph of the font: a record and the character it is encoded by.
struct Glyph {
    char32_t character;
    const FontFileLayout* file;
    const std::uint8_t* record; // the record's bytes, in the set it came from
};

// The glyphs of a set and what was left out of it. Every record is counted
// once: a glyph, or blank (all bits clear), or unmapped (its code stands
// for no character), or a duplicate (its character was taken already). A
// blank record of a space (U+0020, U+00A0, U+3000) is that space's glyph,
// not left out: a font without its space would show a missing glyph, or
// its default character, for every space.
// The records are taken in this order: the single-byte file's by byte,
// then the double-byte files' by Big5 code (with double_byte_first, the
// double-byte files first); the first non-blank record of a character wins
// it. So ASCII and the PC's line drawing keep their single-byte glyphs
// (with double_byte_first, box drawing and the symbols of both take their
// double-byte ones, as a CJK terminal draws them), and of two Big5 codes
// with one character the lower code's record is kept.
struct SetGlyphs {
    int dots = 0;
    std::vector<Glyph> glyphs; // by character, ascending
    int blank = 0;
    int unmapped = 0;
    int duplicate = 0;
};
SetGlyphs collect_glyphs(const SourceSet& set, UnicodeMap& map, bool double_byte_first);

// A BDF 2.1 font of the glyphs, named family (used as it is in FONT and
// FAMILY_NAME: the caller makes it fit an XLFD field), with a COMMENT
// naming each of the set's files.
std::string bdf_text(const SetGlyphs& glyphs, const SourceSet& set, const std::string& family);

// A family name from any text, fit for an XLFD field: printable ASCII
// other than - ? * , " kept, anything else a space, spaces at the ends
// dropped; "big5vga" when nothing is left.
std::string family_name(const std::string& text);

} // namespace fontexport
