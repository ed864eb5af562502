#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tools/shared/charset.hpp"

namespace mkfont {

// A converter from a legacy encoding ("BIG5", "IBM437") to one Unicode
// character.
using Decoder = toolshared::CharDecoder;

// The character a byte stands for on the PC's screen, code page 437 with
// the graphic symbols of its control codes: 0x01-0x1F and 0x7F as the
// symbols (U+263A, U+263B, U+2665, ... U+2302), 0x20-0x7E as ASCII and
// 0x80-0xFF as code page 437 (from iconv's IBM437). 0x00 stands for none.
// nullopt also when iconv lacks IBM437.
std::optional<char32_t> cp437char(std::uint8_t byte, Decoder& ibm437);

// The ordinary form of a full-width character (U+FF01-U+FF5E,
// U+FFE0-U+FFE6), for a font that lacks the full-width one; 0 for any
// other character.
char32_t plainform(char32_t fullwidth);

} // namespace mkfont
