#pragma once

namespace platform {

// Writes one line to standard error, prefixed with the program's name: the
// one way every part of the stand-in machine and every tool reports a
// failure or a note. What the line quotes from files and arguments reaches
// the user's terminal with its controls written out (shown_controls), so
// no title, path or option can act on that terminal or break the line.
[[gnu::format(printf, 1, 2)]] void report(const char* format, ...);

} // namespace platform
