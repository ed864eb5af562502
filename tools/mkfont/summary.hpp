#pragma once

#include <string>
#include <vector>

#include "tools/mkfont/build.hpp"

namespace mkfont {

// What became of each file's records, as a table for a person: how many
// got a glyph (and how many of those the tool drew itself), how many were
// left blank and why, how many glyphs were cut to fit, and a few of the
// codes left blank by name; for the two files of our own, how many glyphs
// each of fonts (the double-byte font, then the fallbacks) drew.
std::string summary(const FontSet& set, const std::vector<std::string>& fonts);

} // namespace mkfont
