#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/export/fontdir.hpp"

namespace fontexport {

// What a sheet shows: its PNG's bytes, the records drawn and how many of
// them are blank.
struct Sheet {
    std::vector<std::uint8_t> png;
    int records = 0;
    int blank = 0;
};

// The preview of every record of the sets read (set24, set15: nullptr
// for a set not read), laid out and labelled as big5vga-mkfont's sheet,
// each blank record marked. On failure png is empty and *error holds one
// line.
Sheet make_sheet(const SourceSet* set24, const SourceSet* set15, std::string* error);

} // namespace fontexport
