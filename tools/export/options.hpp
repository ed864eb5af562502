#pragma once

#include <string>
#include <vector>

namespace fontexport {

// What one run writes.
struct Options {
    std::string bdf;   // PREFIX of PREFIX-24.bdf and PREFIX-15.bdf; empty: none
    std::string sheet; // the preview PNG; empty: none
    int dots = 0;      // 24 or 15: that set alone; 0: both
    std::string dir;   // where the font files are
    bool help = false;
    bool version = false;
};

// The text that --help prints.
extern const char usage[];

// Reads the arguments after the program's name into *options. Options and
// DIR come in any order; "--name=value" is "--name value"; "--" ends the
// options; --help and --version stop the reading there. On a mistake
// returns false with one line (no program name) in *error.
bool parse_options(const std::vector<std::string>& args, Options* options, std::string* error);

} // namespace fontexport
