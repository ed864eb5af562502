#include "tools/term/playback.hpp"

#include <algorithm>

#include "tools/term/pty_channel.hpp"

namespace termtool {

Playback::Playback(std::string bytes, long baud, Clock::time_point start)
    : bytes_(std::move(bytes)), baud_(baud), start_(start)
{ }

Clock::time_point Playback::time_of(std::size_t bytes) const
{
    if (baud_ <= 0)
        return start_;
    const double seconds = static_cast<double>(bytes) * 10.0 / static_cast<double>(baud_);
    return start_ + std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
}

std::string_view Playback::take_due(Clock::time_point now)
{
    if (shown())
        return {};
    std::size_t due = bytes_.size();
    if (baud_ > 0) {
        const double seconds = std::chrono::duration<double>(now - start_).count();
        due = std::min(due, static_cast<std::size_t>(seconds * static_cast<double>(baud_) / 10.0));
    }
    if (due <= taken_)
        return {};
    due = std::min(due, taken_ + piece);
    const std::string_view bytes = std::string_view(bytes_).substr(taken_, due - taken_);
    taken_ = due;
    return bytes;
}

std::optional<Clock::time_point> Playback::next_due() const
{
    if (shown())
        return std::nullopt;
    return time_of(taken_ + 1);
}

std::string played_bytes(std::string file)
{
    // SAUCE: 128 bytes at the very end, after a Ctrl+Z (and maybe a
    // comment block), describing the art rather than part of it.
    constexpr std::size_t record = 128;
    if (file.size() >= record && file.compare(file.size() - record, 7, "SAUCE00") == 0) {
        file.resize(file.size() - record);
        // At most 255 comment lines of 64 bytes after "COMNT".
        constexpr std::size_t comments = 5 + 255 * 64;
        const std::size_t eof = file.rfind('\x1a');
        if (eof != std::string::npos && eof + comments >= file.size())
            file.resize(eof);
    }
    std::string shown;
    shown.reserve(file.size() + file.size() / 16);
    for (const char c : file) {
        if (c == '\n')
            shown.push_back('\r');
        shown.push_back(c);
    }
    return shown;
}

} // namespace termtool
