#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 as RFC 3629 has it, for every reader of the project: the window's
// typed text, the tools' input and their messages.
namespace platform {

// The byte order mark a UTF-8 text may start with.
inline constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";

// The length of the well-formed UTF-8 character at the start of text
// (1 to 4), or 0 when its bytes are not one: a stray continuation byte, an
// overlong form, a surrogate, a code point above U+10FFFF, or a sequence cut
// short by the end of text.
std::size_t utf8_length(const char* text, std::size_t size);

// Whether bytes, fewer than a character's four, could begin a well-formed
// UTF-8 character that more bytes complete: what a piece of text cut at any
// place may end in.
bool utf8_could_begin(std::string_view bytes);

// The code point of one well-formed character, as utf8_length measures it.
char32_t utf8_decode(std::string_view character);

// Appends the UTF-8 form of code point c (at most U+10FFFF, no surrogate).
void append_utf8(char32_t c, std::string* out);

} // namespace platform
