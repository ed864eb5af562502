#pragma once

#include <memory>
#include <optional>
#include <string>

#include "tools/mkfont/cell.hpp"
#include "tools/mkfont/fontlocate.hpp"

namespace mkfont {

// A glyph as a font draws it: its ink, cut to the smallest box around the
// set pixels, and where that box lies from the pen on the baseline.
struct Ink {
    Cell bits;           // empty (0 x 0) for a glyph without ink, a space
    int left = 0;        // columns from the pen to the box's left edge
    int top = 0;         // the box's top row is the top-th row above the baseline
    int advance = 0;     // pixels the pen moves on
    bool outline = false; // drawn from the outline, not taken from a strike
};

// How a face is asked for its glyphs.
struct Drawing {
    int pixels;          // the size, in pixels per em
    bool strike;         // take the embedded bitmaps of that size where there are some
};

// One face of a font file, opened with its own FreeType library so that
// each thread can draw with a face of its own.
// A FreeType error (FT_Error) in words: for the ones a user meets, what
// they mean here (face, when given, is the face asked for: "the file has
// no face 3"); for the rest FreeType's own text ("invalid outline"); for a
// code FreeType does not list, its number.
std::string ft_error(int error, int face = -1);

class Face {
public:
    // Opens the face. On failure returns nullptr and sets *error to one line.
    static std::unique_ptr<Face> open(const FontLocation& where, std::string* error);
    ~Face();
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    // Whether the face maps c to a glyph.
    bool has(char32_t c) const;
    // Whether the face carries a bitmap strike of pixels per em.
    bool has_strike(int pixels) const;
    bool scalable() const;
    // Sets how glyphs are drawn from now on: the strike of that size when
    // drawing.strike and the face has one, glyphs missing from the strike
    // then drawn from the outline at that size; otherwise the outline,
    // monochrome and autohinted. Returns false (and sets *error) when the
    // face can do neither.
    bool use(Drawing drawing, std::string* error);
    // The glyph of c; nullopt when the face has none or FreeType fails.
    std::optional<Ink> draw(char32_t c);

    // Rows above the baseline in a line of the size in use: where the
    // font's own cell puts its baseline.
    int ascender() const;

private:
    Face() = default;
    struct FreeTypeFace;
    std::unique_ptr<FreeTypeFace> ft_;
    std::string name_;
    bool outlineonly_ = false;
};

} // namespace mkfont
