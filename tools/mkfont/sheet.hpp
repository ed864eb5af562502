#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkfont/build.hpp"

namespace mkfont {

// A preview of every record, for a person to look at, as a PNG file's
// bytes. Rows of 32 codes, each labelled with its first code: the
// single-byte files first (byte 00, 20, ...), then the double-byte codes in
// Big5 order (A140, A160, ...), the 24-dot glyph left and the 15-dot glyph
// right. Each cell's background tells what became of it: grey a glyph from
// the font, blue drawn by the tool, pink left blank, orange cut to fit.
// Labels are written with the ASCFONT.24 glyphs just made. Empty on a
// failure to encode it, with *error set to one line.
std::vector<std::uint8_t> sheetpng(const FontSet& set, std::string* error);

} // namespace mkfont
