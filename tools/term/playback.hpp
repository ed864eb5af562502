#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "tools/term/clock.hpp"

// A file played instead of a command (--play): its bytes shown as if they
// came down a line at baud bits a second, 10 bits a byte; at once at 0.
namespace termtool {

class Playback {
public:
    // bytes: as played_bytes makes them. start: when the first byte came.
    Playback(std::string bytes, long baud, Clock::time_point start);

    // The bytes due by now and not yet taken, at most a piece of them (a
    // frame's worth at a time, or a piece when they come all at once);
    // empty when none are due.
    std::string_view take_due(Clock::time_point now);

    // Whether every byte has been taken.
    bool shown() const { return taken_ >= bytes_.size(); }

    // When the next byte falls due, or nullopt once all are taken.
    std::optional<Clock::time_point> next_due() const;

private:
    Clock::time_point time_of(std::size_t bytes) const;

    std::string bytes_;
    long baud_;
    Clock::time_point start_;
    std::size_t taken_ = 0;
};

// What a played file shows: a SAUCE record (and the Ctrl+Z before it) cut
// off, every LF a CR LF as a pty's output processing makes it.
std::string played_bytes(std::string file);

} // namespace termtool
