#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace typetool {

enum class Writer { mixed, wide };
// automatic: UTF-8 when what is looked at is valid UTF-8 holding a
// multi-byte character, else Big5 (see textlines.hpp).
// cp437: every byte one single-byte glyph (--ansi only).
enum class Encoding { automatic, big5, utf8, cp437 };

// What one run draws, and where it goes.
struct Options {
    int dots = 24;                 // 24 or 15: the font set
    Writer writer = Writer::mixed; // writetext or writewide
    std::int16_t x = 0;            // -32768 to 32767
    std::int16_t y = 0;            // 0 to 479: where each screen's first line starts
    std::int16_t gap = 0;          // -32768 to 32767
    std::uint8_t colour = 15;
    Encoding from = Encoding::automatic;
    int tabs = 8;                  // tab stops every this many half-width cells; 0 draws the tab's glyph
    int leading = 0;               // pixels added between one line and the next
    bool wrap = false;             // lines wider than the screen go on in the next line
    bool quiet = false;            // no notes on standard error, only errors
    bool ansi = false;             // BBS art: see tools/type/art.hpp
    bool screens = false;          // --ansi: screens of the screen's rows, not one whole image
    bool ice = false;              // --ansi: blink drawn as a bright background
    bool join = true;              // --ansi at 15 dots: box and block glyphs fill their cell's 16th row
    std::optional<std::string> drive_c;
    std::string output = "screen.png";
    std::string input = "-"; // "-" is standard input
    bool help = false;
    bool version = false;
};

// The text that --help prints.
extern const char usage[];

// Reads the arguments after the program name into *options with the tools'
// shared parser (tools/shared/arguments.hpp): options and the one FILE in
// any order, "--" ending the options, "--name=value" the same as "--name
// value". Under --ansi the set is 15 dots and the input Big5 unless --dots
// and --from say otherwise, and the options that place or colour text
// (--writer, --x, --y, --gap, --leading, --colour, and --from auto) are
// errors, as the art places and colours its own (tools/type/art.hpp), and
// so is --wrap, as the art's lines are the terminal's to wrap; --screens,
// --ice, --no-join and --from cp437 go with --ansi only. On
// error returns false with one line (no program name, no "(try --help)")
// in *error.
bool parse_options(const std::vector<std::string>& args, Options* options, std::string* error);

} // namespace typetool
