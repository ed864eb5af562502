/*
 * Hands out standard input one byte a call, as 0 to 255, and settles on -1 for good after the
 * first end or read error.
 */
#include "keysource.hpp"

#include <unistd.h>

#include <cerrno>
#include <deque>

#include "terminal.hpp"

namespace platform {
namespace {

enum class Input { unknown, stream, terminal, ended };

Input input = Input::unknown;
std::deque<int> pending;

// One byte from standard input, or -1 at its end or on an error.
int read_byte()
{
    unsigned char byte;
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, &byte, 1);
        if (n == 1)
            return byte;
        if (n < 0 && errno == EINTR)
            continue;
        return -1;
    }
}

} // namespace

int next_key_code()
{
    if (!pending.empty()) {
        const int code = pending.front();
        pending.pop_front();
        return code;
    }

    // Settled once, by the first call that needs a byte; a stream and a terminal are then read the
    // same way.
    if (input == Input::unknown)
        input = terminal_enter_raw(STDIN_FILENO) ? Input::terminal : Input::stream;
    if (input == Input::ended)
        return -1;

    const int code = read_byte();
    if (code < 0)
        input = Input::ended;
    return code;
}

} // namespace platform
