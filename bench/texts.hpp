#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// One writer call.
struct Line {
    std::string bytes; // Big5, NUL-free
    std::int16_t x, y, gap;
    std::uint8_t colour;
};

// One glyph of a text, where the writers put it.
struct Glyph {
    bool wide;
    std::uint16_t code;  // font index when wide, else the byte
    char32_t character;  // the Unicode character, for FreeType
    int x, y;
    std::uint8_t colour;
};

// A text as the benchmarks draw it: the writer calls and the glyphs they draw.
struct Text {
    std::string name; // "order", "shuffled", "single", "demo"
    int dots;         // 24 or 15
    std::vector<Line> lines;
    std::vector<Glyph> glyphs;
};

// A STDFONT code with its Big5 bytes and its character.
struct Code {
    std::uint16_t index;
    std::uint8_t lead, trail;
    char32_t character;
};

// count STDFONT codes spread evenly over the file's whole range, in code
// order, each one that iconv converts to a single character. Empty when
// iconv has no Big5 converter.
std::vector<Code> stdfontcodes(int count);

// A screen of double-byte characters at dots (24: 26 a line, 20 lines;
// 15: 40 a line, 30 lines 16 pixels apart), in code order or shuffled
// with a fixed seed.
Text screentext(int dots, bool shuffled);

// A screen of single-byte characters at dots (24: 53 a line, 20 lines;
// 15: 80 a line, 30 lines 16 pixels apart): the printable ASCII characters
// but space, over and over in a fixed stride.
Text singletext(int dots);

// The demo's two sample strings as it draws them with the mixed writer of
// the set: 16 lines of each, stepped 8 pixels right and 16 down, colour i.
Text demotext(int dots);

// Close to bytes (not more) of UTF-8 text: the 24-dot screen's characters,
// 26 a line, 20 lines a screen, over and over; *screens says how many.
std::string utf8text(std::size_t bytes, int* screens);

} // namespace bench
