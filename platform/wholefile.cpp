#include "platform/wholefile.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

namespace platform {

void (*whole_file_test_hook)(const char* temporary) = nullptr;

namespace {

constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary file being written, for the signal handler to remove: a
// descriptor of its directory and its short name. Only one is written at a
// time (writer_lock), and the signals are held while these change.
constexpr char temporary_prefix[] = ".b5v-";
constexpr std::size_t random_letters = 6;
char pending_name[sizeof temporary_prefix + random_letters];
int pending_directory = -1;
volatile sig_atomic_t has_pending = 0;
struct sigaction previous[NSIG];
// Set while a signal is being handed on: if the handler it goes to hands
// it back to us, it gets its default action instead of going round.
volatile sig_atomic_t handing_on[NSIG];
std::mutex writer_lock;

// Removes the temporary file, then gives the signal back to whatever
// handled it before (the default: the program dies of it, as it would
// have without us). Only async-signal-safe calls.
extern "C" void remove_pending(int signal_number)
{
    const int saved = errno;
    if (has_pending)
        unlinkat(pending_directory, pending_name, 0);
    has_pending = 0;
    if (handing_on[signal_number]) {
        struct sigaction fallback{};
        fallback.sa_handler = SIG_DFL;
        sigaction(signal_number, &fallback, nullptr);
    } else {
        handing_on[signal_number] = 1;
        sigaction(signal_number, &previous[signal_number], nullptr);
    }
    raise(signal_number);
    errno = saved;
}

// Blocks the signals whose handler reads the pending file, while it changes.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int s : cleanup_signals)
            sigaddset(&set, s);
        pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t old_;
};

// Puts remove_pending in front of each signal's action, unless it is there
// already or the signal is ignored (by whoever started us: it stays so).
// Checked at every write, since others may have changed the actions since.
// Called with the signals held.
void install_handlers()
{
    struct sigaction action{};
    action.sa_handler = remove_pending;
    sigemptyset(&action.sa_mask);
    for (int s : cleanup_signals) {
        struct sigaction old{};
        if (sigaction(s, nullptr, &old) != 0)
            continue;
        const bool plain = !(old.sa_flags & SA_SIGINFO);
        if (plain && (old.sa_handler == SIG_IGN || old.sa_handler == remove_pending))
            continue;
        previous[s] = old;
        handing_on[s] = 0;
        sigaction(s, &action, nullptr);
    }
}

bool fail(const std::string& path, std::string* error, int code)
{
    *error = path + ": " + std::strerror(code);
    return false;
}

// The name that path finally means, its symbolic links followed; a name
// that does not exist (yet) is meant as it is. Sets *code on failure.
bool resolve(std::string path, std::string* meant, int* code)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                *code = errno;
                return false;
            }
            *meant = path;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            *meant = path;
            return true;
        }
        char target[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), target, sizeof target);
        if (n < 0 || static_cast<std::size_t>(n) >= sizeof target) {
            *code = n < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        const std::string next(target, static_cast<std::size_t>(n));
        const std::size_t slash = path.rfind('/');
        path = next.front() == '/' || slash == std::string::npos ? next : path.substr(0, slash + 1) + next;
    }
    *code = ELOOP;
    return false;
}

// The directory part of path; its last name is what follows the slash.
std::string directory_of(const std::string& path, std::size_t slash)
{
    if (slash == std::string::npos)
        return std::string(1, '.');
    return slash == 0 ? std::string(1, '/') : path.substr(0, slash);
}

bool write_all(int fd, std::span<const std::uint8_t> bytes, int* code)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *code = n < 0 ? errno : EIO;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes to an existing device or FIFO in place. *replaceable is set when
// it turned out to be a regular file after all (it was swapped meanwhile).
bool write_straight(int directory, const std::string& name, const std::string& path,
                    std::span<const std::uint8_t> bytes, std::string* error, bool* replaceable)
{
    // Neither created nor truncated: it is written as it is. Non-blocking
    // so that a FIFO without a reader fails (ENXIO) instead of waiting.
    const int fd = openat(directory, name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENXIO) {
            struct stat st;
            if (fstatat(directory, name.c_str(), &st, 0) == 0 && S_ISFIFO(st.st_mode)) {
                *error = path + ": a FIFO that no process is reading";
                return false;
            }
        }
        return fail(path, error, errno);
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        const int code = errno;
        close(fd);
        return fail(path, error, code);
    }
    if (S_ISREG(st.st_mode)) {
        close(fd);
        *replaceable = true;
        return false;
    }
    // From here a slow reader is waited for, as any writer would.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    int code = 0;
    const bool written = write_all(fd, bytes, &code);
    if (close(fd) != 0 && written && errno != EINTR)
        return fail(path, error, errno);
    return written ? true : fail(path, error, code);
}

void random_letters_into(char* out)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char noise[random_letters];
    if (getrandom(noise, sizeof noise, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof noise)) {
        // O_EXCL keeps a clash safe; the noise only makes one unlikely.
        static unsigned counter = 0;
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        unsigned long mix = static_cast<unsigned long>(now.tv_nsec) ^ static_cast<unsigned long>(getpid()) << 16 ^ ++counter;
        for (unsigned char& c : noise) {
            c = static_cast<unsigned char>(mix);
            mix = mix * 6364136223846793005ul + 1442695040888963407ul;
            c ^= static_cast<unsigned char>(mix >> 33);
        }
    }
    for (std::size_t i = 0; i < random_letters; ++i)
        out[i] = letters[noise[i] % (sizeof letters - 1)];
}

bool write_replacing(int directory, const std::string& name, const std::string& path,
                     std::span<const std::uint8_t> bytes, std::string* error)
{
    const std::lock_guard<std::mutex> lock(writer_lock);
    int fd = -1;
    {
        const SignalsHeld held;
        install_handlers();
        std::memcpy(pending_name, temporary_prefix, sizeof temporary_prefix - 1);
        pending_name[sizeof pending_name - 1] = '\0';
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            random_letters_into(pending_name + sizeof temporary_prefix - 1);
            // The kernel applies the umask to 0666, as for any new file.
            fd = openat(directory, pending_name, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST)
                return fail(path, error, errno);
        }
        if (fd < 0)
            return fail(path, error, EEXIST);
        pending_directory = directory;
        has_pending = 1;
    }
    auto abandon = [&](int code) {
        const SignalsHeld held;
        unlinkat(directory, pending_name, 0);
        has_pending = 0;
        return fail(path, error, code);
    };
    if (whole_file_test_hook)
        whole_file_test_hook(pending_name);
    int code = 0;
    if (!write_all(fd, bytes, &code)) {
        close(fd);
        return abandon(code);
    }
    if (close(fd) != 0 && errno != EINTR)
        return abandon(errno);
    const SignalsHeld held;
    if (renameat(directory, pending_name, directory, name.c_str()) != 0) {
        code = errno;
        unlinkat(directory, pending_name, 0);
        has_pending = 0;
        return fail(path, error, code);
    }
    has_pending = 0;
    return true;
}

// The real target of path, opened as its directory and its name.
struct Target {
    int directory = -1; // -1: name is the whole path, to be written as it is
    std::string name;
    struct stat st{};
    bool exists = false;
    ~Target()
    {
        if (directory >= 0)
            close(directory);
    }
};

bool find_target(const std::string& path, Target* target, int* code)
{
    // What the kernel finds at the end of path's links, when that is not a
    // file to replace, is written as it is: this also reaches what the
    // links of /proc/self/fd name (a pipe, a terminal), which have no name
    // that readlink could give.
    struct stat followed;
    if (stat(path.c_str(), &followed) == 0 && !S_ISREG(followed.st_mode) && !S_ISDIR(followed.st_mode)) {
        target->name = path;
        target->st = followed;
        target->exists = true;
        return true;
    }
    std::string meant;
    if (!resolve(path, &meant, code))
        return false;
    const std::size_t slash = meant.rfind('/');
    const std::string directory = directory_of(meant, slash);
    target->name = slash == std::string::npos ? meant : meant.substr(slash + 1);
    if (target->name.empty() || target->name == "." || target->name == "..") {
        *code = EISDIR;
        return false;
    }
    target->directory = open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (target->directory < 0) {
        *code = errno;
        return false;
    }
    if (fstatat(target->directory, target->name.c_str(), &target->st, AT_SYMLINK_NOFOLLOW) == 0)
        target->exists = true;
    else if (errno != ENOENT) {
        *code = errno;
        return false;
    }
    if (target->exists && S_ISDIR(target->st.st_mode)) {
        *code = EISDIR;
        return false;
    }
    return true;
}

bool in_place(const Target& target)
{
    return target.exists && !S_ISREG(target.st.st_mode) && !S_ISLNK(target.st.st_mode);
}

} // namespace

bool write_whole_file(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error)
{
    if (path == "-") {
        int code = 0;
        return write_all(STDOUT_FILENO, bytes, &code) ? true : fail(path, error, code);
    }
    Target target;
    int code = 0;
    if (!find_target(path, &target, &code))
        return fail(path, error, code);
    if (in_place(target)) {
        bool replaceable = false;
        if (write_straight(target.directory < 0 ? AT_FDCWD : target.directory, target.name, path, bytes, error,
                           &replaceable))
            return true;
        if (!replaceable)
            return false;
        // It became a regular file meanwhile: replace it after all.
        Target again;
        if (!find_target(path, &again, &code))
            return fail(path, error, code);
        if (again.directory < 0)
            return fail(path, error, EAGAIN);
        return write_replacing(again.directory, again.name, path, bytes, error);
    }
    return write_replacing(target.directory, target.name, path, bytes, error);
}

bool check_output_place(const std::string& path, std::string* error)
{
    if (path == "-")
        return true;
    Target target;
    int code = 0;
    if (!find_target(path, &target, &code))
        return fail(path, error, code);
    if (in_place(target))
        return true;
    // The temporary file is made in the directory, so it must take one.
    if (faccessat(target.directory, ".", W_OK | X_OK, AT_EACCESS) != 0)
        return fail(path, error, errno);
    return true;
}

bool writable_directory(const std::string& dir, std::string* error)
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

} // namespace platform
