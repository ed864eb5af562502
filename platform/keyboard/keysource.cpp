#include "platform/keyboard/keysource.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/keyboard/terminal.hpp"
#include "text/report.hpp"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Standard input, read one byte at a time, so that nothing is taken from it
// beyond the last key the program waits for: what follows stays for whoever
// reads it next (the shell, or the next command reading the same pipe).
class StandardInput final : public KeySource {
public:
    bool take(DosKey& key) override
    {
        start();
        if (terminal_)
            return decoder_.take(key);
        if (byte_ < 0)
            return false;
        key = DosKey{{byte_, 0}, 1};
        byte_ = -1;
        return true;
    }

    int wait_fd() const override { return ended_ ? -1 : STDIN_FILENO; }

    int wait_ms() const override
    {
        if (!decoder_.holding())
            return -1;
        const auto waited = Clock::now() - last_byte_;
        const auto left = std::chrono::milliseconds(KeyDecoder::pause_ms) - waited;
        // Rounded up, so that a wait never ends just short of its time and
        // comes back with nothing to do.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        return static_cast<int>(std::max<decltype(ms)>(ms, 0));
    }

    void readable() override
    {
        unsigned char byte;
        const ssize_t n = read(STDIN_FILENO, &byte, 1);
        if (n == 1) {
            if (terminal_) {
                decoder_.feed(byte);
                last_byte_ = Clock::now();
            } else {
                byte_ = byte;
            }
            return;
        }
        // Interrupted, or taken by another reader of the same descriptor:
        // the next poll waits again.
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // The end, a hangup or an error: no more keys from here.
        ended_ = true;
        decoder_.flush();
    }

    void timed_out() override { decoder_.flush(); }

private:
    void start()
    {
        if (started_)
            return;
        started_ = true;
        terminal_ = terminal_enter_raw(STDIN_FILENO);
    }

    bool started_ = false;
    bool terminal_ = false;
    bool ended_ = false;
    int byte_ = -1;
    KeyDecoder decoder_;
    Clock::time_point last_byte_;
};

StandardInput standard_input;
std::vector<KeySource*> joined;
std::deque<int> pending;
bool wait_failed = false;
bool waits_ended = false;

std::vector<KeySource*> sources()
{
    std::vector<KeySource*> all{&standard_input};
    all.insert(all.end(), joined.begin(), joined.end());
    return all;
}

int deliver(const DosKey& key)
{
    for (int i = 1; i < key.count; ++i)
        pending.push_back(key.codes[i]);
    return key.codes[0];
}

} // namespace

int next_key_code()
{
    if (!pending.empty()) {
        const int code = pending.front();
        pending.pop_front();
        return code;
    }

    for (;;) {
        if (waits_ended)
            return -1;
        const std::vector<KeySource*> all = sources();
        DosKey key;
        for (KeySource* source : all)
            if (source->take(key))
                return deliver(key);
        // Taking may have been what ended the waits (the window closed).
        if (wait_failed || waits_ended)
            return -1;

        std::vector<pollfd> fds;
        std::vector<KeySource*> waiting;
        int timeout = -1;
        for (KeySource* source : all) {
            const int ms = source->wait_ms();
            if (ms >= 0)
                timeout = timeout < 0 ? ms : std::min(timeout, ms);
            const int fd = source->wait_fd();
            if (fd >= 0) {
                fds.push_back(pollfd{fd, POLLIN, 0});
                waiting.push_back(source);
            }
        }
        if (fds.empty() && timeout < 0)
            return -1;

        if (poll(fds.data(), fds.size(), timeout) < 0) {
            if (errno == EINTR)
                continue;
            report("cannot wait for a key: %s", std::strerror(errno));
            wait_failed = true;
            continue;
        }
        for (std::size_t i = 0; i < fds.size(); ++i)
            if (fds[i].revents != 0)
                waiting[i]->readable();
        for (KeySource* source : all)
            if (source->wait_ms() == 0)
                source->timed_out();
    }
}

void key_source_join(KeySource& source)
{
    if (std::find(joined.begin(), joined.end(), &source) == joined.end())
        joined.push_back(&source);
}

void key_source_leave(KeySource& source) { std::erase(joined, &source); }

void key_waits_end() { waits_ended = true; }

} // namespace platform
