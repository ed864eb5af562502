#pragma once

namespace platform {

// Writes one line to standard error, prefixed with the program's name: the
// one way every part of the stand-in machine reports a failure.
[[gnu::format(printf, 1, 2)]] void report(const char* format, ...);

} // namespace platform
