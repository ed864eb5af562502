#include "tools/mkfont/outfile.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace mkfont {
namespace {

// The temporary file being written, for the signal handler to remove; an
// empty string when there is none. Only one file is written at a time.
char pending[PATH_MAX];
volatile sig_atomic_t haspending = 0;

extern "C" void removepending(int signal)
{
    if (haspending)
        unlink(pending);
    // Die of the signal, as the default action would have.
    ::signal(signal, SIG_DFL);
    raise(signal);
}

void installhandlers()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    struct sigaction action{};
    action.sa_handler = removepending;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old{};
        // A signal ignored by whoever started us stays ignored.
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            sigaction(s, &action, nullptr);
    }
}

mode_t currentumask()
{
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Blocks the signals whose handler reads pending, while it changes.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int s : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&set, s);
        pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t old_;
};

bool fail(const std::string& path, std::string* error, int code)
{
    *error = path + ": " + std::strerror(code);
    return false;
}

} // namespace

bool writewhole(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error)
{
    installhandlers();
    const std::string temporary = path + ".XXXXXX";
    if (temporary.size() >= sizeof pending)
        return fail(path, error, ENAMETOOLONG);
    int fd;
    {
        const SignalsHeld held;
        std::memcpy(pending, temporary.c_str(), temporary.size() + 1);
        fd = mkstemp(pending);
        if (fd < 0)
            return fail(path, error, errno);
        haspending = 1;
    }
    auto abandon = [&](int code) {
        const SignalsHeld held;
        if (fd >= 0)
            close(fd);
        unlink(pending);
        haspending = 0;
        return fail(path, error, code);
    };
    // mkstemp makes the file private; a font file is as readable as any.
    if (fchmod(fd, 0666 & ~currentumask()) != 0)
        return abandon(errno);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return abandon(n < 0 ? errno : EIO);
        written += static_cast<std::size_t>(n);
    }
    const int closed = close(fd);
    fd = -1;
    if (closed != 0)
        return abandon(errno);
    const SignalsHeld held;
    if (std::rename(pending, path.c_str()) != 0) {
        const int code = errno;
        unlink(pending);
        haspending = 0;
        return fail(path, error, code);
    }
    haspending = 0;
    return true;
}

bool writabledir(const std::string& dir, std::string* error)
{
    struct stat st;
    if (stat(dir.c_str(), &st) != 0)
        return fail(dir, error, errno);
    if (!S_ISDIR(st.st_mode))
        return fail(dir, error, ENOTDIR);
    if (access(dir.c_str(), W_OK | X_OK) != 0)
        return fail(dir, error, errno);
    return true;
}

} // namespace mkfont
