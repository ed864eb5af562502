#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace mkfont {

// The three double-byte files of a set, by the font index window they serve.
enum class WideFile { supp, spc, standard };

struct WideWindow {
    WideFile file;
    const char* stem; // "SPCFSUPP", "SPCFONT", "STDFONT"
    std::uint16_t first; // font index of record 0
    int records;
};

inline constexpr std::array<WideWindow, 3> wide_windows{{
    {WideFile::standard, "STDFONT", 0x8800, 13094},
    {WideFile::spc, "SPCFONT", 0x8400, 408},
    {WideFile::supp, "SPCFSUPP", 0x8001, 365},
}};

// The Big5 code (lead byte << 8 | trail byte) of every record of a
// double-byte file, in record order. Found by running every one of the
// 65,536 byte pairs through big5index, so the files are laid out exactly as
// the system looks them up; a record that no pair reaches would hold 0.
std::vector<std::uint16_t> recordcodes(const WideWindow& window);

} // namespace mkfont
