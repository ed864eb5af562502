#pragma once

#include <string>
#include <string_view>

#include "tools/term/charset.hpp"
#include "tools/term/options.hpp"

namespace termtool {

// The most characters a title the command sets may have in the window.
inline constexpr std::size_t title_characters = 200;

// The window's own title, until the command sets one and after it ends:
// "big5vga-term: " and the command's name (or the played file's).
std::string own_title(const Options& options);

// The window's title from the bytes an OSC 0 or 2 string gave (the
// command's bytes: Big5, code page 437 or UTF-8, whose malformed bytes are
// left out), as UTF-8: control characters (C0, DEL, C1) left out, cut
// after title_characters characters.
std::string window_title(std::string_view bytes, Charset& charset);

} // namespace termtool
