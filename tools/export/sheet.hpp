#pragma once

#include <cstdint>
#include <vector>

#include "tools/export/fontdir.hpp"

namespace fontexport {

// The preview of every record of the sets read, as big5vga-mkfont lays
// out and labels its sheet, each blank record marked; a set not read
// shows no cells. The counts of records shown and blank go to *records
// and *blank. Empty on a libpng failure.
std::vector<std::uint8_t> sheetpng(const SourceSet* set24, const SourceSet* set15, int* records, int* blank);

} // namespace fontexport
