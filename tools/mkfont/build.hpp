#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/mkfont/cell.hpp"
#include "tools/mkfont/fontlocate.hpp"

namespace mkfont {

// What became of one record.
enum class Outcome {
    glyph,       // drawn from the font (a space counts: it is blank on purpose)
    drawn,       // a box-drawing, block or triangle character, drawn by the tool
    no_char,     // blank: no character is assigned to the code
    no_font,     // blank: the font has no glyph for the code's character
    private_use, // blank: the character is in the Private Use Area, which no font's glyph stands for
};

struct Record {
    std::uint16_t code = 0; // Big5 code, or the byte of a single-byte file
    char32_t character = 0; // 0 when the code has none
    Outcome outcome = Outcome::no_char;
    bool cut = false;       // the glyph did not fit the cell and lost ink
    bool outline = false;   // 15-dot: not in the font's strike, drawn from the outline
    int source = 0;         // the font drawn from: 0 the double-byte (or single-byte) one, n fallback n
    Cell cell;
};

// One of the eight files, or of the two of our own, made in memory.
struct FontFile {
    std::string name;       // "STDFONT.24"
    int dots = 0;           // 24 or 15
    bool wide = false;      // double-byte
    std::vector<Record> records;
    std::vector<std::uint8_t> bytes; // the file's content, record after record
};

struct Sources {
    FontLocation cjk;    // double-byte glyphs
    FontLocation single; // single-byte glyphs
    // For the codes the eight files lack (font/uaofont.hpp), the fonts
    // asked in turn after cjk for a character it has no glyph for.
    std::vector<FontLocation> fallback;
};

// The cell rows above the baseline that each set's double-byte glyphs were
// placed on, the eight files in fontlayout's order (font/fontlayout.hpp),
// and the two of our own in uaofontlayout's (font/uaofont.hpp).
struct FontSet {
    int baseline24 = 0;
    int baseline15 = 0;
    std::array<FontFile, 8> files;
    std::array<FontFile, 2> uao;
};

// Called now and then from the calling thread with the glyphs drawn so far.
using Progress = std::function<void(int done, int total)>;

// Draws every glyph of the eight files from the two fonts, and of the two
// files of our own from cjk and the fallbacks, on as many
// threads as the machine has cores, at most 8; the result does not depend
// on their number. On failure (a font that FreeType cannot read or size, a missing
// iconv converter) returns nullopt and sets *error to one line.
std::optional<FontSet> build_fonts(const Sources& sources, const Progress& progress, std::string* error);

} // namespace mkfont
