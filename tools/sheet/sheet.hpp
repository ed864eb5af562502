#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sheet {

// What became of a record, shown as its cell's background.
enum class Mark : std::uint8_t {
    glyph, // grey: a glyph from a font
    drawn, // blue: drawn by a tool (box drawing)
    blank, // pink: no glyph
    cut,   // orange: the glyph lost ink to fit its cell
};

// One of the eight font files as the sheet reads it: its bytes, laid out
// as font/fontlayout.hpp says (records missing from a short file are
// blank), and a mark for each record, or none: then a record without ink
// is marked blank and any other a glyph.
struct SheetFile {
    std::span<const std::uint8_t> bytes;
    std::span<const Mark> marks;
    // False for a file not read at all (a tool showing one set): its cells
    // stay empty, where a file read empty shows every record blank.
    bool shown = true;
};

// A preview of every record of a set of font files (in fontlayout's
// order), for a person to look at, as a PNG file's bytes. Rows of 32
// codes, each labelled with its first code: the single-byte files first
// (byte 00, 20, ...), then the double-byte codes in Big5 order (A140,
// A160, ...), the 24-dot glyph left and the 15-dot glyph right, each on
// its mark's background, under a legend of the marks it can show (glyph
// and blank alone when no file has marks). Labels are written with
// ASCFONT.24's glyphs (ASCFONT.15's when ASCFONT.24 is not shown). On
// failure returns an empty vector and sets *error to one line.
std::vector<std::uint8_t> sheet_png(const std::array<SheetFile, 8>& files, std::string* error);

// The same with the two files of our own for the Big5-UAO codes the eight
// lack (font/uaofont.hpp: big5vga-uao.24, then .15), their records among the
// double-byte codes in Big5 order (8140 first); a file not shown adds no
// rows.
std::vector<std::uint8_t> sheet_png(const std::array<SheetFile, 8>& files, const std::array<SheetFile, 2>& uao,
                                    std::string* error);

} // namespace sheet
