#pragma once

#include <chrono>

// The terminal's one clock, for the frames, the blink, the played bytes
// and the poll() that waits for them.
namespace termtool {

using Clock = std::chrono::steady_clock;

// The milliseconds from now until when, for poll(): rounded up, so that a
// wait never ends before when; 0 once when has come.
inline int remaining_ms(Clock::time_point when, Clock::time_point now)
{
    if (when <= now)
        return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(when - now).count());
}

} // namespace termtool
