#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <functional>
#include <string>

namespace bench {

// What the dense art's characters are: Big5 (as BBSes send it), UTF-8 (as
// a program in a UTF-8 locale writes the same), or ASCII pairs in their
// place (for libvterm, which reads bytes 0x80-0x9F as C1 controls).
enum class Art { big5, utf8, ascii };

// Dense art as BBS boards send it: every few characters a colour change
// (often between a character's two bytes; in UTF-8 never inside a
// character), box lines and blocks, cursor moves, erases, rows of 80
// columns ended by CR LF so that the screen scrolls. The same bytes each
// time for the same size and kind.
std::string dense_art(std::size_t bytes, Art kind);

// The ANSI engine's two figures: bytes of dense BBS art through the parser
// and screen ("ansi/screen", per MiB), and a full 80x24 screen of such
// cells painted at 15 dots ("ansi/paint", per screen). The 15-dot font set
// must be open.
void registeransi(const std::function<benchmark::internal::Benchmark*(benchmark::internal::Benchmark*)>& configure);

} // namespace bench
