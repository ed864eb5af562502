/*
 * Paces a played file by the clock: the session reads through wanted_fd and read, shows what
 * take_due gives, and sleeps until next_due. The count taken_ ties these together; it counts bytes
 * as shown, with the CR put before each LF.
 */
#include "tools/term/playback.hpp"

#include <algorithm>

#include "tools/term/pty_channel.hpp"

namespace termtool {

Playback::Playback(std::unique_ptr<PlayFile> file, long baud, Clock::time_point start)
    : file_(std::move(file)), baud_(baud), start_(start)
{ }

Clock::time_point Playback::time_of(std::size_t bytes) const
{
    if (baud_ <= 0)
        return start_;
    const double seconds = static_cast<double>(bytes) * 10.0 / static_cast<double>(baud_);
    return start_ + std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
}

int Playback::wanted_fd() const { return file_->wants_input() ? file_->fd() : -1; }

bool Playback::read(std::string* error) { return file_->read_some(error); }

std::string_view Playback::take_due(Clock::time_point now)
{
    const std::string_view ready = file_->ready();
    if (ready.empty())
        return {};
    std::size_t due = taken_ + ready.size();
    if (baud_ > 0) {
        const double seconds = std::chrono::duration<double>(now - start_).count();
        // At 9600 baud, 0.5 s after the start allows 480 bytes in all; with 400 taken, 80 are due.
        due = std::min(due, static_cast<std::size_t>(seconds * static_cast<double>(baud_) / 10.0));
    }
    if (due <= taken_)
        return {};
    const std::size_t n = std::min(due - taken_, piece);
    file_->take(n);
    taken_ += n;
    // take only moves the file's count, so ready still views the same bytes.
    return ready.substr(0, n);
}

std::optional<Clock::time_point> Playback::next_due() const
{
    if (file_->ready().empty())
        return std::nullopt;
    return time_of(taken_ + 1);
}

} // namespace termtool
