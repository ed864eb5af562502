#include "terminal.hpp"

#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace platform {
namespace {

struct termios saved;
int saved_fd = -1;
volatile std::sig_atomic_t entered = 0;

constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int crash_signals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// Restores the terminal, then lets the signal do what it would have done:
// end the process with the signal's status, or dump core for a crash.
void restore_and_reraise(int signal_number)
{
    terminal_restore();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

void install_handlers()
{
    struct sigaction action {};
    action.sa_handler = restore_and_reraise;
    sigemptyset(&action.sa_mask);
    // A crash inside the handler itself must not loop.
    action.sa_flags = SA_RESETHAND;
    for (int s : ending_signals) {
        struct sigaction old {};
        // A signal that the caller chose to ignore (nohup) stays ignored.
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        sigaction(s, &action, nullptr);
    }
    for (int s : crash_signals)
        sigaction(s, &action, nullptr);
    std::atexit(terminal_restore);
}

} // namespace

bool terminal_enter_raw(int fd)
{
    if (!isatty(fd) || tcgetattr(fd, &saved) != 0)
        return false;
    saved_fd = fd;

    struct termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    raw.c_lflag |= ISIG;
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;

    install_handlers();
    entered = 1;
    if (tcsetattr(fd, TCSANOW, &raw) != 0) {
        entered = 0;
        return false;
    }
    return true;
}

void terminal_restore()
{
    if (entered)
        tcsetattr(saved_fd, TCSANOW, &saved);
}

} // namespace platform
