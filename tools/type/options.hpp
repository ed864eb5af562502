#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace typetool {

enum class Writer { mixed, wide };
enum class Encoding { big5, utf8 };

// What one run draws, and where it goes.
struct Options {
    int dots = 24;                 // 24 or 15: the font set
    Writer writer = Writer::mixed; // writetext or writewide
    std::int16_t x = 0;            // -32768 to 32767
    std::int16_t y = 0;            // 0 to 479: where each screen's first line starts
    std::int16_t gap = 0;          // -32768 to 32767
    std::uint8_t colour = 15;
    Encoding from = Encoding::big5;
    std::optional<std::string> drive_c;
    std::string output = "screen.png";
    std::string input = "-"; // "-" is standard input
    bool help = false;
};

// The text that --help prints.
extern const char usage[];

// Reads the arguments after the program name into *options. Options and
// the one FILE may come in any order; "--" ends the options; "--name=value"
// is the same as "--name value". --help stops the reading there. On error
// returns false with one line (no program name) in *error.
bool parse_options(const std::vector<std::string>& args, Options* options, std::string* error);

} // namespace typetool
