/*
 * Blocks four signals in the calling thread's mask and reads them back as data from a nonblocking
 * signalfd. held_signals gives the same set to the mask and to the descriptor, so what is blocked
 * is what is heard, and the destructor puts back the mask the constructor found.
 */
#include "tools/term/signals.hpp"

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "text/report.hpp"

namespace termtool {
namespace {

sigset_t held_signals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGCHLD, SIGINT, SIGTERM, SIGHUP})
        sigaddset(&set, sig);
    return set;
}

} // namespace

void hold_signals()
{
    const sigset_t set = held_signals();
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0)
        platform::report("cannot hold signals");
}

Signals::Signals()
{
    const sigset_t set = held_signals();
    pthread_sigmask(SIG_BLOCK, &set, &before_);
    fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0)
        platform::report("cannot watch signals: %s", std::strerror(errno));
}

Signals::~Signals()
{
    if (fd_ >= 0)
        close(fd_);
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

int Signals::next()
{
    // One read takes one waiting signal. With none waiting the read fails instead of blocking, and
    // that gives 0, as a missing descriptor does.
    signalfd_siginfo info;
    if (fd_ < 0 || read(fd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info))
        return 0;
    return static_cast<int>(info.ssi_signo);
}

} // namespace termtool
