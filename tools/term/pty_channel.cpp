#include "tools/term/pty_channel.hpp"

#include <unistd.h>

#include <cerrno>

namespace termtool {

PtyChannel::PtyChannel() : buffer_(piece) { }

void PtyChannel::open(int master)
{
    master_ = master;
    reading_ = master >= 0;
    // What waited for an earlier command's pty is not this one's.
    pending_.clear();
    written_ = 0;
}

std::string_view PtyChannel::read()
{
    while (reading_) {
        const ssize_t n = ::read(master_, buffer_.data(), buffer_.size());
        if (n > 0)
            return std::string_view(buffer_.data(), static_cast<std::size_t>(n));
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || errno != EAGAIN)
            reading_ = false; // EIO: no process holds the slave side open any more
        break;
    }
    return {};
}

void PtyChannel::answer(std::string_view bytes)
{
    if (waiting() + bytes.size() <= answer_room)
        pending_.append(bytes);
}

bool PtyChannel::send(std::string_view bytes)
{
    if (waiting() + bytes.size() > typed_room)
        return false;
    pending_.append(bytes);
    write_pending();
    return true;
}

void PtyChannel::write_pending()
{
    while (written_ < pending_.size()) {
        const ssize_t n = write(master_, pending_.data() + written_, pending_.size() - written_);
        if (n > 0) {
            written_ += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            pending_.clear(), written_ = 0; // the pty is gone: nobody reads
        break;
    }
    // What the master took goes as it goes, not only once all of it has:
    // a command that reads slowly and steadily would otherwise keep every
    // byte ever sent to it.
    if (written_ == pending_.size()) {
        pending_.clear();
        written_ = 0;
        if (pending_.capacity() > 2 * piece)
            pending_.shrink_to_fit();
    } else if (written_ >= piece || 2 * written_ >= pending_.size()) {
        pending_.erase(0, written_);
        written_ = 0;
    }
}

} // namespace termtool
