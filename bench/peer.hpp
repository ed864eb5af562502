#pragma once

#include <cstddef>
#include <string_view>

namespace bench {

// The pieces the engine and its peer are fed in, as big5vga-term reads
// its pty.
inline constexpr std::size_t feed_piece = 65536;

// libvterm, the peer of the ANSI engine: a terminal of columns x rows with
// its screen layer on and UTF-8 off, as a program that keeps a screen of
// cells uses it, fed bytes in pieces of feed_piece and then dropped. False when it
// cannot make the terminal.
bool libvterm_feed(int columns, int rows, std::string_view bytes);

} // namespace bench
