#pragma once

#include <array>
#include <cstdint>

namespace bench {

// A 640x480 screen of colour numbers of the benchmarks' own, apart from the
// machine's framebuffer: where the limit and FreeType paste their glyphs.
using Screen = std::array<std::uint8_t, 640 * 480>;
Screen& pastescreen();

// Pastes a row-major 1-bit bitmap (rows of pitch bytes, bit 7 leftmost)
// with its top-left pixel at (x, y), 8 pixels at a time: set bits take
// colour, clear bits leave the screen. Bytes that would reach past an edge
// are skipped whole. Every row and byte is checked against the edges.
void paste(const std::uint8_t* bits, int rows, int pitch, int x, int y, std::uint8_t colour);

// The same pasting with the edges asked about once: a bitmap wholly on the
// screen, as nearly every glyph is, goes row by row without a test; any
// other goes through paste.
void pasteonscreen(const std::uint8_t* bits, int rows, int pitch, int x, int y, std::uint8_t colour);

} // namespace bench
