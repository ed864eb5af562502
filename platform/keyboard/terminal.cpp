#include "platform/keyboard/terminal.hpp"

#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "text/report.hpp"

namespace platform {
namespace {

// Written once, before any handler that reads them is installed.
struct termios saved;
struct termios keymode;
int terminal_fd = -1;

// Key mode is the program's mode: from the first key wait to the way out.
volatile std::sig_atomic_t wanted = 0;
// The terminal holds the key-mode settings now.
volatile std::sig_atomic_t raw_on = 0;

// Every signal whose default action ends the process, with or without a
// core dump.
constexpr int ending_signals[] = {
    SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM,
    SIGPROF, SIGXCPU, SIGXFSZ, SIGSEGV,   SIGABRT, SIGBUS,  SIGFPE,  SIGILL,  SIGSYS,
};

// The action each ending signal had before ours: the default, or someone
// else's handler (a sanitizer's), which takes over once the terminal is back.
struct sigaction previous[NSIG];

int set_terminal(const struct termios& settings)
{
    int result;
    do
        result = tcsetattr(terminal_fd, TCSANOW, &settings);
    while (result != 0 && errno == EINTR);
    return result;
}

// Whether the terminal is ours to set: it is not while the shell has moved
// the program into the background and holds the terminal itself. A
// terminal that is not the controlling one has no foreground to ask about.
bool in_foreground()
{
    const pid_t group = tcgetpgrp(terminal_fd);
    return group < 0 || group == getpgrp();
}

void put_back()
{
    if (!raw_on)
        return;
    raw_on = 0;
    if (in_foreground())
        set_terminal(saved);
}

void resume()
{
    if (!wanted || !in_foreground())
        return;
    raw_on = 1;
    set_terminal(keymode);
}

// A fault of the instruction itself, which happens again when the handler
// returns: the signal's own action then meets the fault as it was.
bool is_fault(int signal_number, const siginfo_t* info)
{
    const bool synchronous =
        signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGFPE || signal_number == SIGILL;
    return synchronous && info->si_code > 0;
}

// Restores the terminal, then lets the signal do what it would have done
// without us: end the process with the signal's status (dumping core where
// it would), or go to the handler that was there before. A sent signal is
// raised again; it is blocked inside its handler, so it takes effect under
// the previous action as this handler returns.
void on_ending_signal(int signal_number, siginfo_t* info, void*)
{
    wanted = 0;
    put_back();
    sigaction(signal_number, &previous[signal_number], nullptr);
    if (!is_fault(signal_number, info))
        raise(signal_number);
}

// Ctrl+Z: the shell gets its terminal back while the program is stopped.
void on_stop_key(int)
{
    const int saved_errno = errno;
    put_back();

    struct sigaction stop {};
    struct sigaction ours {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, &ours);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    pthread_sigmask(SIG_UNBLOCK, &tstp, nullptr);
    // Stops here until SIGCONT. Without job control (an orphaned process
    // group) the kernel drops the stop and this returns at once.
    raise(SIGTSTP);
    pthread_sigmask(SIG_BLOCK, &tstp, nullptr);
    sigaction(SIGTSTP, &ours, nullptr);

    resume();
    errno = saved_errno;
}

// Continued (fg, or kill -CONT after any stop): key mode back on, since
// whoever held the terminal meanwhile may have set it to their liking.
void on_continue(int)
{
    const int saved_errno = errno;
    resume();
    errno = saved_errno;
}

// Installs on_ending_signal before whatever action signal_number has,
// unless the signal is ignored (nohup): then it stays ignored.
void install_ending(int signal_number)
{
    struct sigaction old {};
    if (sigaction(signal_number, nullptr, &old) != 0)
        return;
    if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN)
        return;
    previous[signal_number] = old;
    struct sigaction action {};
    action.sa_sigaction = on_ending_signal;
    sigemptyset(&action.sa_mask);
    // A fault inside the handler itself must end the process, not loop;
    // a stack overflow needs the alternate stack where one is set up.
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
    sigaction(signal_number, &action, nullptr);
}

// Installs handler for signal_number unless its action is already someone's
// choice: ignored, or handled.
void install_job_control(int signal_number, void (*handler)(int))
{
    struct sigaction old {};
    if (sigaction(signal_number, nullptr, &old) != 0)
        return;
    if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL)
        return;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal_number, &action, nullptr);
}

void install_once()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    for (int s : ending_signals)
        install_ending(s);
    install_job_control(SIGTSTP, on_stop_key);
    install_job_control(SIGCONT, on_continue);
    if (std::atexit(terminal_restore) != 0)
        report("cannot arrange to restore the terminal at exit");
}

} // namespace

bool terminal_enter_raw(int fd, SignalKeys signal_keys)
{
    if (!isatty(fd) || tcgetattr(fd, &saved) != 0)
        return false;
    terminal_fd = fd;

    keymode = saved;
    keymode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    if (signal_keys == SignalKeys::live)
        keymode.c_lflag |= ISIG;
    else
        keymode.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    keymode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP | PARMRK);
    keymode.c_cc[VMIN] = 1;
    keymode.c_cc[VTIME] = 0;

    install_once();
    wanted = 1;
    raw_on = 1;
    if (set_terminal(keymode) != 0) {
        const int error = errno;
        wanted = 0;
        raw_on = 0;
        report("cannot put the terminal into key mode: %s", std::strerror(error));
        return false;
    }
    return true;
}

void terminal_restore()
{
    wanted = 0;
    put_back();
}

} // namespace platform
