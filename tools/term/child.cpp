#include "tools/term/child.hpp"

#include "tools/term/locale.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "text/controls.hpp"

extern char** environ;

namespace termtool {
namespace {

// In the child between fork and exec: only async-signal-safe calls. The
// errno goes to the parent through report first, so that the parent never
// waits on what follows; then the reason goes on the screen, naming the
// program as name (made short and its controls shown before the fork).
// That write may wait for the parent to read the pty, which it does once
// it has the report.
[[noreturn]] void fail_in_child(const char* what, const char* name, int report)
{
    const int saved = errno;
    const ssize_t n = write(report, &saved, sizeof saved);
    (void)n;
    close(report);
    const char* why = strerrordesc_np(saved);
    if (!why)
        why = "unknown error";
    const char* parts[] = {"big5vga-term: ", what, " ", name, ": ", why, "\r\n"};
    for (const char* part : parts) {
        const ssize_t w = write(STDERR_FILENO, part, strlen(part));
        (void)w;
    }
    _exit(127);
}

// A program's name as the messages about it show it: its controls written
// out, and cut after name_room bytes (at a character's end) with "...", so
// that a name of any length makes a line of a screen or two at most.
constexpr std::size_t name_room = 256;

std::string shown_name(std::string_view name)
{
    std::string_view kept = name;
    if (kept.size() > name_room) {
        std::size_t end = 0;
        while (end < name_room)
            end += platform::first_character(name.substr(end)).size;
        kept = name.substr(0, end);
    }
    std::string shown = platform::shown_controls(kept);
    if (kept.size() < name.size())
        shown += "...";
    return shown;
}

// Waits for the exec report: until the child has exec'd (the end of the
// pipe) or says why it could not (its errno), or until stop_fd is readable
// (a signal that ends the terminal, left there for the loop to take).
// Returns the child's errno, or 0.
int wait_for_exec(int report, int stop_fd)
{
    int exec_errno = 0;
    std::size_t got = 0;
    while (got < sizeof exec_errno) {
        pollfd fds[2] = {{report, POLLIN, 0}, {stop_fd, POLLIN, 0}};
        const int ready = poll(fds, stop_fd >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || fds[0].revents == 0)
            return 0; // the stop came first
        const ssize_t n = read(report, reinterpret_cast<char*>(&exec_errno) + got, sizeof exec_errno - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0;
        got += static_cast<std::size_t>(n);
    }
    return exec_errno;
}

int status_of(int wait_status)
{
    if (WIFEXITED(wait_status))
        return WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status))
        return 128 + WTERMSIG(wait_status);
    return 1;
}

} // namespace

Child::~Child()
{
    if (pid_ > 0 && !ended_)
        hang_up(2000);
    close_master();
}

bool Child::start(const ChildSetup& setup, std::string* error)
{
    if (pid_ > 0 || master_ >= 0) {
        close_master();
        pid_ = -1;
        ended_ = false;
        status_ = 0;
        run_error_.clear();
    }
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        *error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    char slave_name[128];
    if (ptsname_r(master_, slave_name, sizeof slave_name) != 0) {
        *error = std::string("cannot name the pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    // The size and line settings go on before the child runs, so that it
    // never sees another.
    const int slave = open(slave_name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        *error = std::string("cannot open ") + slave_name + ": " + std::strerror(errno);
        return false;
    }
    winsize size{};
    size.ws_col = static_cast<unsigned short>(setup.columns);
    size.ws_row = static_cast<unsigned short>(setup.rows);
    size.ws_xpixel = static_cast<unsigned short>(setup.pixel_width);
    size.ws_ypixel = static_cast<unsigned short>(setup.pixel_height);
    termios line{};
    if (ioctl(slave, TIOCSWINSZ, &size) != 0 || tcgetattr(slave, &line) != 0) {
        *error = std::string("cannot set up the pseudo-terminal: ") + std::strerror(errno);
        close(slave);
        return false;
    }
    line.c_cc[VERASE] = setup.erase;
    if (setup.utf8)
        line.c_iflag |= IUTF8;
    else
        line.c_iflag &= ~static_cast<tcflag_t>(IUTF8);
    if (tcsetattr(slave, TCSANOW, &line) != 0) {
        *error = std::string("cannot set up the pseudo-terminal: ") + std::strerror(errno);
        close(slave);
        return false;
    }

    std::vector<char*> argv;
    for (const std::string& arg : setup.command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // The environment is made here: between fork and exec nothing may
    // allocate. The size comes from the pty, not from COLUMNS and LINES.
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry = *e;
        if (!entry.starts_with("TERM=") && !entry.starts_with("COLUMNS=") && !entry.starts_with("LINES="))
            variables.emplace_back(entry);
    }
    variables = with_locale(variables, ChildLocale{setup.lc_ctype});
    variables.push_back(std::string("TERM=") + setup.term);
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    const std::string name = shown_name(setup.command.front());

    // Closed on exec: end of file there means the command runs.
    int exec_report[2];
    if (pipe2(exec_report, O_CLOEXEC) != 0) {
        *error = std::string("cannot start a process: ") + std::strerror(errno);
        close(slave);
        return false;
    }
    pid_ = fork();
    if (pid_ < 0) {
        *error = std::string("cannot start a process: ") + std::strerror(errno);
        close(slave);
        close(exec_report[0]);
        close(exec_report[1]);
        return false;
    }
    if (pid_ == 0) {
        // The command starts clean, whatever the terminal inherited or set
        // for itself: every signal at its default action (ignored ones
        // stay ignored across exec), none blocked. Numbers that are no
        // signal, or that cannot be changed, are refused harmlessly.
        struct sigaction default_action { };
        default_action.sa_handler = SIG_DFL;
        sigemptyset(&default_action.sa_mask);
        for (int sig = 1; sig < NSIG; ++sig)
            sigaction(sig, &default_action, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (setsid() < 0 || ioctl(slave, TIOCSCTTY, 0) != 0)
            _exit(127);
        if (dup2(slave, STDIN_FILENO) < 0 || dup2(slave, STDOUT_FILENO) < 0 || dup2(slave, STDERR_FILENO) < 0)
            _exit(127);
        // Nothing of the terminal's own (the X connection, pipes) goes on.
        int report = exec_report[1];
        if (report != 3)
            report = dup3(report, 3, O_CLOEXEC);
        close_range(4, ~0U, 0);
        execvpe(argv[0], argv.data(), envp.data());
        fail_in_child("cannot run", name.c_str(), report);
    }
    close(slave);
    close(exec_report[1]);
    const int exec_errno = wait_for_exec(exec_report[0], setup.stop_fd);
    close(exec_report[0]);
    if (exec_errno != 0)
        run_error_ = "cannot run '" + name + "': " + std::strerror(exec_errno);
    const int flags = fcntl(master_, F_GETFL);
    if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) {
        *error = std::string("cannot set up the pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool Child::reap()
{
    if (ended_ || pid_ <= 0)
        return ended_;
    int wait_status = 0;
    pid_t got;
    do
        got = waitpid(pid_, &wait_status, WNOHANG);
    while (got < 0 && errno == EINTR);
    if (got == pid_) {
        ended_ = true;
        status_ = status_of(wait_status);
    } else if (got < 0 && errno == ECHILD) {
        ended_ = true;
        status_ = 1;
    }
    return ended_;
}

unsigned char Child::eof_char() const
{
    termios line{};
    if (master_ >= 0 && tcgetattr(master_, &line) == 0)
        return line.c_cc[VEOF];
    return 4;
}

bool Child::canonical() const
{
    termios line{};
    return master_ >= 0 && tcgetattr(master_, &line) == 0 && (line.c_lflag & ICANON) != 0;
}

void Child::hang_up(int grace_ms)
{
    if (pid_ <= 0 || reap())
        return;
    kill(-pid_, SIGHUP);
    kill(pid_, SIGCONT);
    // SIGCHLD is blocked: it is waited for here, each one a look at the
    // child, until the grace time is over.
    sigset_t child_signal;
    sigemptyset(&child_signal);
    sigaddset(&child_signal, SIGCHLD);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(grace_ms);
    while (!reap()) {
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::nanoseconds(0))
            break;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        timespec wait{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        sigtimedwait(&child_signal, nullptr, &wait);
    }
    if (reap())
        return;
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    int wait_status = 0;
    pid_t got;
    do
        got = waitpid(pid_, &wait_status, 0);
    while (got < 0 && errno == EINTR);
    ended_ = true;
    status_ = got == pid_ ? status_of(wait_status) : 128 + SIGKILL;
}

void Child::close_master()
{
    if (master_ < 0)
        return;
    // Whatever of the session is left (jobs of a shell) goes with it.
    if (pid_ > 0)
        kill(-pid_, SIGHUP);
    close(master_);
    master_ = -1;
}

} // namespace termtool
