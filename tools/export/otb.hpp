#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fontexport {

// The fonttosfnt program, looked for in each directory of PATH (in
// /bin:/usr/bin without PATH) as a shell looks for a command; "" when none
// holds it.
std::string find_fonttosfnt();

// The line for a missing fonttosfnt: what to install.
extern const char no_fonttosfnt[];

// One OTB font of the BDF fonts given (their text), a bitmap strike each,
// made by running the fonttosfnt at program, without a shell, with every
// advance kept as the BDF gives it (half_em_advances, sfnt.hpp). The fonts go
// to fonttosfnt, and its font comes back, as files in memory named by
// /proc/self/fd/N, so nothing is written on any disk here and nothing is
// left behind if the run is stopped. On failure (fonttosfnt cannot be run,
// ends with an error or makes no font this tool can read) returns an empty
// vector and sets *error to one line.
std::vector<std::uint8_t> make_otb(const std::string& program, const std::vector<std::string>& bdf_texts,
                                  std::string* error);

} // namespace fontexport
