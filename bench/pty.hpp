#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <functional>
#include <string>

namespace bench {

// What the pseudo-terminal's benchmarks need to know.
struct PtySetup {
    std::string scratch;  // where the workloads' files go
    std::string programs; // where big5vga-term is
    std::string drivec;   // drive C: of the font files
    std::size_t bytes;    // the size of each workload
    bool window;          // whether the window's rows were asked for
    std::string display;  // the X display they run on; "" for none
};

// An X server of the benchmark's own (Xvfb, no TCP, never reset), for the
// window's rows; stopped when the object goes.
class XServer {
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    // Empty when no server came up.
    const std::string& display() const { return display_; }

private:
    int pid_ = -1;
    std::string display_;
};

// The workloads of the pty's benchmarks, by name: ASCII lines, dense ANSI
// art and Big5 text.
inline constexpr const char* pty_workloads[] = {"ascii", "art", "big5"};

// Registers "pty/NAME" for each workload, written into a file of
// setup.bytes, which times in each repetition, one after the other: a bare
// drain of the pty (`cat FILE` on a new pty of 80x24, the master read and
// dropped until the end), the limit no terminal passes (counter
// "drain_ns"); big5vga-term headless running `cat FILE`, start to exit
// ("term_ns"); and with a display, the same in a window there, ended by
// SIGTERM once cat is done, as a window waits for a key after its command
// ("window_ns"). configure sets the repetitions. Returns a note for the
// table, such as why the window's runs were not made.
std::string
registerpty(const PtySetup& setup,
            const std::function<benchmark::internal::Benchmark*(benchmark::internal::Benchmark*)>& configure);

} // namespace bench
