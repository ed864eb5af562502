#include "platform/files/wholefile.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "text/quote.hpp"

namespace platform {

void (*whole_file_test_hook)(const char* temporary) = nullptr;

// One entry of what a run changed: the names head N tail for N from first
// to last in one folder (or the name head alone), each either new or
// replaced, its old file then at the backup of its write's number.
struct OutputRun::Change {
    int directory = -1; // O_PATH descriptor of the folder, owned
    dev_t device = 0;   // the folder's, to tell whether a name is in it
    ino_t inode = 0;
    std::string head, tail;
    bool numbered = false;
    unsigned long first = 0, last = 0;
    unsigned long first_write = 0; // the write that made name first
    bool replaced = false;
};

namespace {

constexpr char hidden_prefix[] = ".b5v-";
constexpr std::size_t token_letters = 6;

// Every signal that ends the process unless handled, but the faults of an
// instruction (SIGSEGV and its kin), which belong to whoever debugs it.
// The real-time signals are added where they are installed.
constexpr int ending_signals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGABRT, SIGPIPE,   SIGALRM, SIGTERM, SIGUSR1, SIGUSR2,
    SIGPOLL, SIGPROF, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPWR,  SIGSTKFLT,
};

struct sigaction previous[NSIG];
// Set while a signal is being handed on: if the handler it goes to hands
// it back to us, it gets its default action instead of going round.
volatile sig_atomic_t handing_on[NSIG];

// The runs alive, for the handler to put back; changed with the signals
// held and under runs_lock.
OutputRun* live_runs = nullptr;
std::mutex runs_lock;

template <typename Each>
void each_ending_signal(Each each)
{
    for (const int s : ending_signals)
        each(s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
        each(s);
}

// Blocks the signals whose handler reads the runs, while they change.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t set;
        sigemptyset(&set);
        each_ending_signal([&](int s) { sigaddset(&set, s); });
        pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t old_;
};

} // namespace

// Puts every run back, then gives the signal back to whatever handled it
// before (the default: the program dies of it, as it would have without
// us). Only async-signal-safe calls.
void undo_all_runs()
{
    for (OutputRun* run = live_runs; run; run = run->next_)
        run->put_back();
}

namespace {

extern "C" void on_ending_signal(int signal_number)
{
    const int saved = errno;
    undo_all_runs();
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

// Puts on_ending_signal in front of each signal's action, unless it is
// there already or the signal is ignored (by whoever started us: it stays
// so). Checked at every write, since others may have changed the actions
// since. Called with the signals held.
void install_handlers()
{
    struct sigaction action{};
    action.sa_handler = on_ending_signal;
    sigemptyset(&action.sa_mask);
    each_ending_signal([&](int s) {
        struct sigaction old{};
        if (sigaction(s, nullptr, &old) != 0)
            return;
        const bool plain = !(old.sa_flags & SA_SIGINFO);
        if (plain && (old.sa_handler == SIG_IGN || old.sa_handler == on_ending_signal))
            return;
        previous[s] = old;
        handing_on[s] = 0;
        sigaction(s, &action, nullptr);
    });
}

bool fail(const std::string& path, std::string* error, int code)
{
    *error = quoted(path) + ": " + std::strerror(code);
    return false;
}

// Appends the decimal digits of number to out, which holds *length bytes
// of room; false when they do not fit. Async-signal-safe.
bool append_number(char* out, std::size_t room, std::size_t* length, unsigned long number)
{
    char digits[24];
    std::size_t n = 0;
    do
        digits[n++] = static_cast<char>('0' + number % 10);
    while ((number /= 10) != 0);
    if (*length + n >= room)
        return false;
    while (n > 0)
        out[(*length)++] = digits[--n];
    out[*length] = '\0';
    return true;
}

bool append_text(char* out, std::size_t room, std::size_t* length, const char* text, std::size_t n)
{
    if (*length + n >= room)
        return false;
    std::memcpy(out + *length, text, n);
    *length += n;
    out[*length] = '\0';
    return true;
}

// ".b5v-TOKEN-N" and a suffix, into out (40 bytes are enough).
void hidden_name(char* out, std::size_t room, const char* token, unsigned long write, const char* suffix)
{
    std::size_t length = 0;
    append_text(out, room, &length, hidden_prefix, sizeof hidden_prefix - 1);
    append_text(out, room, &length, token, token_letters);
    append_text(out, room, &length, "-", 1);
    append_number(out, room, &length, write);
    append_text(out, room, &length, suffix, std::strlen(suffix));
}

// The name of number in change, into out; false when it does not fit.
bool change_name(const OutputRun::Change& change, unsigned long number, char* out, std::size_t room)
{
    std::size_t length = 0;
    out[0] = '\0';
    if (!append_text(out, room, &length, change.head.data(), change.head.size()))
        return false;
    if (!change.numbered)
        return true;
    return append_number(out, room, &length, number) &&
           append_text(out, room, &length, change.tail.data(), change.tail.size());
}

void random_letters_into(char* out)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char noise[token_letters];
    if (getrandom(noise, sizeof noise, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof noise)) {
        // O_EXCL and linkat keep a clash safe; the noise only makes one
        // unlikely.
        static unsigned counter = 0;
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        unsigned long mix =
            static_cast<unsigned long>(now.tv_nsec) ^ static_cast<unsigned long>(getpid()) << 16 ^ ++counter;
        for (unsigned char& c : noise) {
            c = static_cast<unsigned char>(mix);
            mix = mix * 6364136223846793005ul + 1442695040888963407ul;
            c ^= static_cast<unsigned char>(mix >> 33);
        }
    }
    for (std::size_t i = 0; i < token_letters; ++i)
        out[i] = letters[noise[i] % (sizeof letters - 1)];
    out[token_letters] = '\0';
}

// The directory part of path; its last name is what follows the slash.
std::string directory_of(const std::string& path, std::size_t slash)
{
    if (slash == std::string::npos)
        return std::string(1, '.');
    return slash == 0 ? std::string(1, '/') : path.substr(0, slash);
}

// Whether the kernel, protecting links (fs.protected_symlinks), would
// follow the link described by link_st at path: in a sticky folder that
// anyone may write to, only one owned by the follower or by the folder's
// owner.
bool may_follow(const std::string& path, const struct stat& link_st)
{
    const std::string folder = directory_of(path, path.rfind('/'));
    struct stat folder_st;
    if (stat(folder.c_str(), &folder_st) != 0)
        return true; // nothing is known against it; the walk meets the error
    const bool shared = (folder_st.st_mode & S_ISVTX) && (folder_st.st_mode & S_IWOTH);
    return !shared || link_st.st_uid == geteuid() || link_st.st_uid == folder_st.st_uid;
}

// The name that path finally means, its symbolic links followed; a name
// that does not exist (yet) is meant as it is. On failure sets *error.
bool resolve(const std::string& original, std::string* meant, std::string* error)
{
    std::string path = original;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT)
                return fail(original, error, errno);
            *meant = path;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            *meant = path;
            return true;
        }
        if (!may_follow(path, st)) {
            *error = quoted(original) + ": a link in a sticky folder that anyone may write to, owned by neither "
                                        "this user nor the folder's owner: not followed";
            return false;
        }
        char target[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), target, sizeof target);
        if (n < 0 || static_cast<std::size_t>(n) >= sizeof target)
            return fail(original, error, n < 0 ? errno : ENAMETOOLONG);
        const std::string next(target, static_cast<std::size_t>(n));
        const std::size_t slash = path.rfind('/');
        path = next.front() == '/' || slash == std::string::npos ? next : path.substr(0, slash + 1) + next;
    }
    return fail(original, error, ELOOP);
}

bool write_all(int fd, std::span<const std::uint8_t> bytes, int* code)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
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
                *error = quoted(path) + ": a FIFO that no process is reading";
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

// The real target of path, opened as its directory and its name.
struct Target {
    int directory = -1; // -1: name is the whole path, to be written as it is
    std::string name;
    struct stat st{};
    bool exists = false;
    Target() = default;
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;
    ~Target()
    {
        if (directory >= 0)
            close(directory);
    }
};

bool find_target(const std::string& path, Target* target, std::string* error)
{
    std::string meant;
    if (!resolve(path, &meant, error))
        return false;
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
    const std::size_t slash = meant.rfind('/');
    const std::string directory = directory_of(meant, slash);
    target->name = slash == std::string::npos ? meant : meant.substr(slash + 1);
    if (target->name.empty() || target->name == "." || target->name == "..")
        return fail(path, error, EISDIR);
    target->directory = open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (target->directory < 0)
        return fail(path, error, errno);
    if (fstatat(target->directory, target->name.c_str(), &target->st, AT_SYMLINK_NOFOLLOW) == 0)
        target->exists = true;
    else if (errno != ENOENT)
        return fail(path, error, errno);
    if (target->exists && S_ISDIR(target->st.st_mode))
        return fail(path, error, EISDIR);
    return true;
}

bool in_place(const Target& target)
{
    return target.exists && !S_ISREG(target.st.st_mode) && !S_ISLNK(target.st.st_mode);
}

// Whether new files must go through hidden names: asked by the tests.
bool no_tmpfile()
{
    const char* set = std::getenv("BIG5VGA_NO_TMPFILE");
    return set && *set;
}

// name split at its last run of digits, as "out-" 12 ".png"; numbered is
// false for a name without one (or one written with a leading zero, or too
// long to count).
void split_name(const std::string& name, OutputRun::Change* change, unsigned long* number)
{
    std::size_t end = name.size();
    while (end > 0 && !(name[end - 1] >= '0' && name[end - 1] <= '9'))
        --end;
    std::size_t start = end;
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9')
        --start;
    const std::size_t digits = end - start;
    change->numbered = digits > 0 && digits <= 18 && (name[start] != '0' || digits == 1);
    if (!change->numbered) {
        change->head = name;
        *number = 0;
        return;
    }
    change->head = name.substr(0, start);
    change->tail = name.substr(end);
    *number = std::strtoul(name.c_str() + start, nullptr, 10);
}

// Links the unnamed file fd in as name in directory, failing if the name
// exists.
int link_unnamed(int fd, int directory, const char* name)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), directory, name, AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT)
        return -1;
    // No /proc: the descriptor itself, which needs the right to do so.
    return linkat(fd, "", directory, name, AT_EMPTY_PATH);
}

// Renames from to to in directory, failing if to exists where the system
// can tell.
int rename_new(int directory, const char* from, const char* to)
{
    constexpr unsigned no_replace = 1; // RENAME_NOREPLACE
    if (syscall(SYS_renameat2, directory, from, directory, to, no_replace) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    return renameat(directory, from, directory, to);
}

} // namespace

OutputRun::OutputRun()
{
    random_letters_into(token_);
    const SignalsHeld held;
    const std::lock_guard<std::mutex> lock(runs_lock);
    next_ = live_runs;
    live_runs = this;
}

OutputRun::~OutputRun()
{
    undo();
    const SignalsHeld held;
    const std::lock_guard<std::mutex> lock(runs_lock);
    for (OutputRun** at = &live_runs; *at; at = &(*at)->next_)
        if (*at == this) {
            *at = next_;
            break;
        }
}

void OutputRun::put_back() noexcept
{
    if (settled_)
        return;
    settled_ = 1;
    char name[NAME_MAX + 32];
    char backup[40];
    for (std::size_t i = changes_.size(); i-- > 0;) {
        const Change& change = changes_[i];
        for (unsigned long number = change.last + 1; number-- > change.first;) {
            if (!change_name(change, number, name, sizeof name))
                continue;
            if (change.replaced) {
                hidden_name(backup, sizeof backup, token_, change.first_write + (number - change.first), "");
                renameat(change.directory, backup, change.directory, name);
            } else {
                unlinkat(change.directory, name, 0);
            }
        }
    }
    if (pending_directory_ >= 0)
        unlinkat(pending_directory_, pending_name_, 0);
}

void OutputRun::undo()
{
    const SignalsHeld held;
    put_back();
    for (const Change& change : changes_)
        close(change.directory);
    changes_.clear();
    pending_directory_ = -1;
    settled_ = 0;
}

void OutputRun::keep()
{
    const SignalsHeld held;
    char backup[40];
    for (const Change& change : changes_) {
        if (change.replaced)
            for (unsigned long number = change.first; number <= change.last; ++number) {
                hidden_name(backup, sizeof backup, token_, change.first_write + (number - change.first), "");
                unlinkat(change.directory, backup, 0);
            }
        close(change.directory);
    }
    changes_.clear();
    settled_ = 0;
}

void OutputRun::remember(int directory, const std::string& name, bool replaced)
{
    Change change;
    unsigned long number = 0;
    split_name(name, &change, &number);
    struct stat st{};
    fstat(directory, &st);
    change.device = st.st_dev;
    change.inode = st.st_ino;
    change.first = change.last = number;
    change.first_write = writes_;
    change.replaced = replaced;
    if (!changes_.empty()) {
        Change& back = changes_.back();
        if (back.numbered && change.numbered && back.device == change.device && back.inode == change.inode &&
            back.replaced == replaced && back.head == change.head && back.tail == change.tail &&
            number == back.last + 1 && writes_ == back.first_write + (number - back.first)) {
            back.last = number;
            return;
        }
    }
    change.directory = fcntl(directory, F_DUPFD_CLOEXEC, 3);
    // Room was made before anything changed: this allocates nothing.
    changes_.push_back(std::move(change));
}

bool OutputRun::replace(int directory, const std::string& name, const struct stat* old, const std::string& path,
                        std::span<const std::uint8_t> bytes, std::string* error)
{
    char backup[40];
    hidden_name(backup, sizeof backup, token_, writes_, "");
    char fresh[40];
    hidden_name(fresh, sizeof fresh, token_, writes_, ".new");

    int fd = -1;
    if (!no_tmpfile()) {
        // The kernel applies the umask to 0666, as for any new file.
        fd = openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return fail(path, error, errno);
    }
    const bool unnamed = fd >= 0;
    if (!unnamed) {
        const SignalsHeld held;
        fd = openat(directory, fresh, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0)
            return fail(path, error, errno);
        std::memcpy(pending_name_, fresh, sizeof fresh);
        pending_directory_ = directory;
    }
    auto abandon = [&](int code) {
        close(fd);
        const SignalsHeld held;
        if (!unnamed)
            unlinkat(directory, fresh, 0);
        pending_directory_ = -1;
        return fail(path, error, code);
    };
    if (whole_file_test_hook)
        whole_file_test_hook(unnamed ? "" : fresh);
    int code = 0;
    if (!write_all(fd, bytes, &code))
        return abandon(code);
    if (old) {
        // Whose it was and who may read it stay as they were, as far as
        // this user may give them.
        if ((old->st_uid != geteuid() || old->st_gid != getegid()) && fchown(fd, old->st_uid, old->st_gid) != 0)
            (void)!fchown(fd, static_cast<uid_t>(-1), old->st_gid);
        if (fchmod(fd, old->st_mode & 07777) != 0)
            return abandon(errno);
    }
    if (!unnamed && close(fd) != 0 && errno != EINTR) {
        code = errno;
        fd = -1;
        const SignalsHeld held;
        unlinkat(directory, fresh, 0);
        pending_directory_ = -1;
        return fail(path, error, code);
    }
    changes_.reserve(changes_.size() + 1);
    const SignalsHeld held;
    if (old && renameat(directory, name.c_str(), directory, backup) != 0) {
        code = errno;
        if (unnamed)
            close(fd);
        else
            unlinkat(directory, fresh, 0);
        pending_directory_ = -1;
        return fail(path, error, code);
    }
    const int linked = unnamed ? link_unnamed(fd, directory, name.c_str()) : rename_new(directory, fresh, name.c_str());
    code = errno;
    if (unnamed)
        close(fd);
    if (linked != 0) {
        if (old)
            renameat(directory, backup, directory, name.c_str());
        if (!unnamed)
            unlinkat(directory, fresh, 0);
        pending_directory_ = -1;
        return fail(path, error, code);
    }
    pending_directory_ = -1;
    remember(directory, name, old != nullptr);
    return true;
}

bool OutputRun::write(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error)
{
    ++writes_;
    if (path == "-") {
        int code = 0;
        return write_all(STDOUT_FILENO, bytes, &code) ? true : fail(path, error, code);
    }
    {
        const SignalsHeld held;
        install_handlers();
    }
    Target target;
    if (!find_target(path, &target, error))
        return false;
    if (in_place(target)) {
        bool replaceable = false;
        if (write_straight(target.directory < 0 ? AT_FDCWD : target.directory, target.name, path, bytes, error,
                           &replaceable))
            return true;
        if (!replaceable)
            return false;
        // It became a regular file meanwhile: replace it after all.
        Target again;
        if (!find_target(path, &again, error))
            return false;
        if (again.directory < 0)
            return fail(path, error, EAGAIN);
        return replace(again.directory, again.name, again.exists ? &again.st : nullptr, path, bytes, error);
    }
    return replace(target.directory, target.name, target.exists ? &target.st : nullptr, path, bytes, error);
}

bool write_whole_file(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error)
{
    OutputRun run;
    if (!run.write(path, bytes, error))
        return false;
    run.keep();
    return true;
}

bool check_output_place(const std::string& path, std::string* error)
{
    if (path == "-")
        return true;
    Target target;
    if (!find_target(path, &target, error))
        return false;
    if (in_place(target))
        return true;
    // The new file is made in the directory, so it must take one.
    if (faccessat(target.directory, ".", W_OK | X_OK, AT_EACCESS) != 0)
        return fail(path, error, errno);
    return true;
}

bool check_output_places(std::span<const std::string> paths, std::string* error)
{
    // Each place as the file it finally means: its device and inode when
    // it is written in place, else its folder's and its name.
    struct Place {
        dev_t device;
        ino_t inode;
        std::string name;
    };
    std::vector<Place> places;
    for (const std::string& path : paths) {
        if (!check_output_place(path, error))
            return false;
        Place place{};
        Target target;
        if (path != "-" && find_target(path, &target, error)) {
            struct stat st{};
            if (target.directory < 0) {
                place = {target.st.st_dev, target.st.st_ino, {}};
            } else if (fstat(target.directory, &st) == 0) {
                place = {st.st_dev, st.st_ino, target.name};
            }
        }
        places.push_back(place);
    }
    for (std::size_t i = 0; i < paths.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (paths[i] != "-" && places[i].device == places[j].device && places[i].inode == places[j].inode &&
                places[i].name == places[j].name && (places[i].inode != 0 || paths[i] == paths[j])) {
                *error = quoted(paths[j]) + " and " + quoted(paths[i]) + " are one file";
                return false;
            }
    return true;
}

OutputKind output_kind(const std::string& path)
{
    if (path == "-")
        return OutputKind::standard_output;
    Target target;
    std::string error;
    if (!find_target(path, &target, &error)) {
        struct stat st;
        return (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) || (!path.empty() && path.back() == '/')
                   ? OutputKind::directory
                   : OutputKind::file;
    }
    return in_place(target) ? OutputKind::other : OutputKind::file;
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
