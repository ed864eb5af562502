#pragma once

#include <benchmark/benchmark.h>

#include <functional>

namespace bench {

// The ANSI engine's two figures: bytes of dense BBS art through the parser
// and screen ("ansi/screen", per MiB), and a full 80x24 screen of such
// cells painted at 15 dots ("ansi/paint", per screen). The 15-dot font set
// must be open.
void registeransi(const std::function<benchmark::internal::Benchmark*(benchmark::internal::Benchmark*)>& configure);

} // namespace bench
