#pragma once

#include <functional>
#include <span>
#include <string>

#include "ansi/cell.hpp"

// Cells as colour text, for a BBS editor to take back: UTF-8 with the SGR
// sequences that give each cell its colours and attributes. A line starts
// from ESC [ m, writes a sequence only where the look changes (from
// nothing where something is turned off: ESC [ 0 ; ...), and ends with ESC
// [ m. Foregrounds 8-15 are bold with 30-37, backgrounds 8-15 are 100-107;
// 4 underline, 5 blink, 8 conceal.
namespace termtool {

// The UTF-8 form of cells first to last of a row (Charset::cells_to_utf8).
using CellsToUtf8 = std::function<std::string(std::span<const ansi::Cell> row, int first, int last)>;

// Cells first to last of row as one line of colour text; blank cells at
// its end in the default background are left out. A double-byte character
// takes its lead byte's look; each one whose second half looks otherwise
// adds 1 to *simplified.
std::string colour_line(std::span<const ansi::Cell> row, int first, int last, const CellsToUtf8& to_utf8,
                        int* simplified);

} // namespace termtool
