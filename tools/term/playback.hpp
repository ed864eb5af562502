#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tools/term/clock.hpp"
#include "tools/term/playfile.hpp"

// A file played instead of a command (--play): its bytes shown as if they
// came down a line at baud bits a second, 10 bits a byte; at once at 0.
// The file is read as it is shown (playfile.hpp), never whole.
namespace termtool {

class Playback {
public:
    // file: opened. start: when the first byte came.
    Playback(std::unique_ptr<PlayFile> file, long baud, Clock::time_point start);

    // The file's descriptor while it has room for more (poll it for
    // POLLIN), else -1.
    int wanted_fd() const;
    // Reads what the file has now. False with one line in *error when it
    // cannot be read; it then ends there.
    bool read(std::string* error);

    // The bytes due by now and not yet taken, at most a piece of them (a
    // frame's worth at a time, or a piece when they come all at once);
    // empty when none are due or none have been read. Valid until the next
    // read.
    std::string_view take_due(Clock::time_point now);

    // Whether the whole file has been read and taken.
    bool shown() const { return file_->finished(); }

    // When the next byte read falls due, or nullopt while none is read.
    std::optional<Clock::time_point> next_due() const;

private:
    Clock::time_point time_of(std::size_t bytes) const;

    std::unique_ptr<PlayFile> file_;
    long baud_;
    Clock::time_point start_;
    std::size_t taken_ = 0; // bytes taken in all
};

} // namespace termtool
