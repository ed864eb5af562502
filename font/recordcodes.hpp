#pragma once

#include <cstdint>
#include <vector>

#include "font/fontlayout.hpp"

// The Big5 code (lead byte << 8 | trail byte) of every record of a
// double-byte file, in record order. Found by running every one of the
// 65,536 byte pairs through big5index, so the files are laid out exactly as
// the system looks them up; a record that no pair reaches would hold 0.
std::vector<std::uint16_t> recordcodes(const FontFileLayout& file);
