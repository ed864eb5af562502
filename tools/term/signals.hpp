#pragma once

#include <signal.h>

// The signals the terminal waits on (SIGCHLD, SIGINT, SIGTERM, SIGHUP):
// held from the start, and heard through a descriptor in the session's
// one poll() rather than by a handler.
namespace termtool {

// Holds the signals a run waits on for its descriptor, before any thread
// is started (SDL's): a thread that has them open would take one and die
// of it. The command gets none held. A failure is said on standard error.
void hold_signals();

// The held signals as a descriptor to poll. When none can be had, that is
// said on standard error, fd() is -1 and no signal is heard.
class Signals {
public:
    // Holds the signals (again) and opens their descriptor.
    Signals();
    // The signals are held as they were before (hold_signals keeps them).
    ~Signals();
    Signals(const Signals&) = delete;
    Signals& operator=(const Signals&) = delete;

    // The descriptor that is readable while a signal waits, or -1.
    int fd() const { return fd_; }

    // The next signal that came, or 0.
    int next();

private:
    int fd_ = -1;
    sigset_t before_;
};

} // namespace termtool
