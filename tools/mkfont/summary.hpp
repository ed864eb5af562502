#pragma once

#include <string>

#include "tools/mkfont/build.hpp"

namespace mkfont {

// What became of each file's records, as a table for a person: how many
// got a glyph (and how many of those the tool drew itself), how many were
// left blank and why, how many glyphs were cut to fit, and a few of the
// codes left blank by name.
std::string summary(const FontSet& set);

} // namespace mkfont
