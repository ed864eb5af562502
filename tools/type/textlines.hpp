#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tools/type/options.hpp"

namespace typetool {

// The longest line a writer can take: it counts a string's length in
// signed 16 bits.
inline constexpr std::size_t longest_line = 32767;

// Reads the whole of a host file, or standard input for "-". On error
// returns false with one line in *error.
bool read_input(const std::string& path, std::string* bytes, std::string* error);

// The lines of the input as the writers get them, in Big5. Lines end at LF;
// a CR just before the LF is dropped; an LF at the very end ends the last
// line and starts none, so "" and "\n" are no line and one empty line. For
// UTF-8 a byte order mark at the start is dropped and each line is
// converted, a character that Big5 lacks becoming one '?'. A NUL byte,
// invalid UTF-8 or a line longer than longest_line (after conversion) is
// an error naming its line (from 1); *error is then one line.
bool text_lines(const std::string& bytes, Encoding from, std::vector<std::string>* lines, std::string* error);

} // namespace typetool
