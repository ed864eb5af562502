#pragma once

#include <string>
#include <vector>

namespace fontexport {

// What one run writes.
struct Options {
    std::string bdf;    // PREFIX of PREFIX-24.bdf and PREFIX-15.bdf; empty: none
    std::string otb;    // the OTB font of the sets; empty: none
    std::string sheet;  // the preview PNG; empty: none
    int dots = 0;       // 24 or 15: that set alone; 0: both
    bool double_byte_first = false; // a character of both kinds of record takes the double-byte one
    std::string dir;    // where the font files are; empty: drive C:'s et3 folder
    bool quiet = false; // no counts on standard error: only errors
    bool help = false;
    bool version = false;
};

// The text that --help prints.
extern const char usage[];

// Reads the arguments after the program's name into *options with the
// tools' shared parser (tools/shared/arguments.hpp). On a mistake returns
// false with one line in *error, without the program's name or
// "(try --help)".
bool parse_options(const std::vector<std::string>& args, Options* options, std::string* error);

} // namespace fontexport
