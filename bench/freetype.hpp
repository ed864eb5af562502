#pragma once

#include <memory>
#include <string>

#include "bench/texts.hpp"

namespace bench {

// The fonts that big5vga-mkfont draws a set from, opened with FreeType at
// the set's sizes: AR PL UMing TW for the double-byte glyphs, Terminus for
// the single-byte ones (24 pixels for the 24-dot set, 15 and 16 for the
// 15-dot one). FreeType chooses a font's own bitmaps where it has them at
// that size, else renders the outline.
class FreeTypeSet {
public:
    // nullptr with *error set when a font cannot be found or opened.
    static std::unique_ptr<FreeTypeSet> open(int dots, std::string* error);
    ~FreeTypeSet();
    FreeTypeSet(const FreeTypeSet&) = delete;
    FreeTypeSet& operator=(const FreeTypeSet&) = delete;

    // Loads and renders the glyph's character in monochrome and pastes it
    // where the glyph goes. False when FreeType fails.
    bool draw(const Glyph& glyph);

    // What FreeType draws the double-byte glyphs from: "outlines" or
    // "bitmaps".
    std::string wideform() const { return wideform_; }

private:
    FreeTypeSet() = default;
    struct Faces;
    std::unique_ptr<Faces> faces_;
    std::string wideform_;
};

} // namespace bench
