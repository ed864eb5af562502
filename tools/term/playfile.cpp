/*
 * Reads a file in bounded pieces and passes it on through two buffers. Bytes enter raw_ by append,
 * which keeps back the last sauce_tail of them; release copies the rest to shown_, putting a CR
 * before each LF; take counts off what has been shown. end cuts a trailing SAUCE record from what
 * was held back and releases the remainder.
 */
#include "tools/term/playfile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "text/quote.hpp"

namespace termtool {
namespace {

// What is read at a time, and how much waits to be shown before no more
// is read.
constexpr std::size_t piece = 65536;

constexpr std::size_t sauce_record = 128;
constexpr std::size_t sauce_comments = 5 + 255 * 64;

} // namespace

std::size_t art_length(std::string_view end)
{
    if (end.size() < sauce_record || end.substr(end.size() - sauce_record, 7) != "SAUCE00")
        return end.size();
    const std::size_t before_record = end.size() - sauce_record;
    const std::size_t eof = end.substr(0, before_record).rfind('\x1a');
    // A Ctrl+Z farther back than the longest comment block belongs to the art. With 1000 bytes and
    // a Ctrl+Z at 871, before_record is 872 and 871 bytes are kept.
    if (eof != std::string_view::npos && eof + 1 + sauce_comments >= before_record)
        return eof;
    return before_record;
}

PlayFile::~PlayFile()
{
    if (own_fd_ && fd_ >= 0)
        close(fd_);
}

bool PlayFile::open(const std::string& path, std::string* error)
{
    path_ = path;
    const std::string shown = path == "-" ? "standard input" : platform::quoted(path);
    if (path == "-") {
        fd_ = STDIN_FILENO;
    } else {
        // Not waiting for a FIFO's writer: poll() says when it writes.
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) {
            *error = "cannot play " + shown + ": " + std::strerror(errno);
            return false;
        }
        own_fd_ = true;
    }
    struct stat about { };
    // A directory opens read-only without error, so it is caught here; fstat has then succeeded
    // and set no errno, hence EISDIR.
    if (fstat(fd_, &about) != 0 || S_ISDIR(about.st_mode)) {
        *error = "cannot play " + shown + ": " + std::strerror(S_ISDIR(about.st_mode) ? EISDIR : errno);
        return false;
    }
    return true;
}

bool PlayFile::wants_input() const
{
    // Reading pauses once a piece waits in shown_, so a slow display bounds the memory used.
    return fd_ >= 0 && !at_end_ && raw_.size() - released_ < sauce_tail + piece && shown_.size() - taken_ < piece;
}

bool PlayFile::read_some(std::string* error)
{
    if (!wants_input())
        return true;
    char buffer[piece];
    const std::size_t room = std::min(sizeof buffer, sauce_tail + piece - (raw_.size() - released_));
    const ssize_t n = read(fd_, buffer, room);
    if (n > 0) {
        append(std::string_view(buffer, static_cast<std::size_t>(n)));
        return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return true;
    // Saved first, since end may allocate and change errno.
    const int reason = errno;
    end();
    if (n == 0)
        return true;
    *error = "cannot play " + (path_ == "-" ? std::string("standard input") : platform::quoted(path_)) + ": " +
             std::strerror(reason);
    return false;
}

void PlayFile::append(std::string_view bytes)
{
    raw_.append(bytes);
    // A first read of 65536 bytes releases 49082 and holds 16454.
    if (raw_.size() - released_ > sauce_tail)
        release(raw_.size() - released_ - sauce_tail);
}

void PlayFile::end()
{
    if (at_end_)
        return;
    at_end_ = true;
    // art_length counts from released_, so that offset is added back.
    raw_.resize(released_ + art_length(std::string_view(raw_).substr(released_)));
    release(raw_.size() - released_);
}

void PlayFile::release(std::size_t n)
{
    // Taken bytes are erased only once they are at least half of shown_, which keeps the moving
    // cheap; views from ready end here.
    if (taken_ != 0 && taken_ * 2 >= shown_.size()) {
        shown_.erase(0, taken_);
        taken_ = 0;
    }
    for (std::size_t i = released_; i < released_ + n; ++i) {
        if (raw_[i] == '\n')
            shown_.push_back('\r');
        shown_.push_back(raw_[i]);
    }
    released_ += n;
    // The front is dropped once it is as long as what is kept: each byte
    // is moved at most once on average.
    if (released_ >= sauce_tail) {
        raw_.erase(0, released_);
        released_ = 0;
    }
}

void PlayFile::take(std::size_t n) { taken_ = std::min(shown_.size(), taken_ + n); }

} // namespace termtool
