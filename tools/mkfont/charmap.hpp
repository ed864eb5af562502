#pragma once

#include "tools/shared/charset.hpp"

namespace mkfont {

// A converter from a legacy encoding ("BIG5", "BIG5-HKSCS") to one
// Unicode character.
using Decoder = toolshared::CharDecoder;

// The ordinary form of a full-width character (U+FF01-U+FF5E,
// U+FFE0-U+FFE6), for a font that lacks the full-width one; 0 for any
// other character.
char32_t plain_form(char32_t full_width);

} // namespace mkfont
