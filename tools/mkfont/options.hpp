#pragma once

#include <string>
#include <vector>

namespace mkfont {

inline constexpr const char* default_cjk_font = "AR PL UMing TW";
inline constexpr const char* default_single_font = "Terminus";
// The Debian packages that install them.
inline constexpr const char* default_cjk_package = "fonts-arphic-uming";
inline constexpr const char* default_single_package = "fonts-terminus-otb";

struct Options {
    std::string cjk = default_cjk_font;
    std::string single = default_single_font;
    std::string sheet;  // empty: no preview sheet
    std::string outdir;
    bool quiet = false; // no progress bar, no table: only errors
    bool help = false;
    bool version = false;
};

// The usage text that --help prints.
std::string usage();

// Reads the arguments after the program's name into *options with the
// tools' shared parser (tools/shared/arguments.hpp). On a mistake returns
// false with one line in *error, without the program's name or
// "(try --help)".
bool parse_options(const std::vector<std::string>& args, Options* options, std::string* error);

} // namespace mkfont
