#include "platform/files/dosfile.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/memoryfile.hpp"
#include "text/quote.hpp"
#include "text/report.hpp"

namespace {

bool is_directory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

bool dosfindentry(const std::string& directory, const std::string& name, std::string* found)
{
    struct stat st;
    if (lstat((directory + "/" + name).c_str(), &st) == 0) {
        *found = name;
        return true;
    }
    DIR* dir = opendir(directory.c_str());
    if (!dir)
        return false;
    bool any = false;
    while (const dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, name.c_str()) == 0 && (!any || *found > entry->d_name)) {
            *found = entry->d_name;
            any = true;
        }
    }
    // Only read from: a failed close loses nothing.
    (void)closedir(dir);
    errno = ENOENT;
    return any;
}

namespace {

// The font folder's drive C: found from the executable's place:
// share/big5vga/c beside it, as the build tree has it (build/big5vga and
// build/share/big5vga/c), else PREFIX/share/big5vga/c for
// PREFIX/bin/big5vga, as installed, wherever PREFIX has been moved to. ""
// when there is neither.
std::string installed_drive_c()
{
    char exe[4096];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof exe)
        return "";
    std::string directory(exe, static_cast<std::size_t>(length));
    for (int up = 0; up < 2; ++up) {
        const std::size_t slash = directory.rfind('/');
        if (slash == std::string::npos)
            return "";
        directory.erase(slash);
        const std::string root = directory + "/share/big5vga/c";
        if (is_directory(root))
            return root;
    }
    return "";
}

// Where drive C: came from, for the messages.
enum class Origin { variable, current_directory, installed, no_drive };

struct Root {
    std::string path;
    Origin origin;
};

// The host directory that is the root of drive C:. The variable wins; then
// a current directory that holds the font folder; then the installed fonts;
// else the current directory, so that a missing file is missing there.
Root drive_c_root()
{
    const char* root = std::getenv("BIG5VGA_DRIVE_C");
    if (root && *root)
        return {root, Origin::variable};
    std::string folder;
    if (dosfindentry(".", "et3", &folder) && is_directory(folder))
        return {".", Origin::current_directory};
    const std::string installed = installed_drive_c();
    if (!installed.empty())
        return {installed, Origin::installed};
    return {".", Origin::current_directory};
}

// A directory as a message shows it: absolute, without a trailing slash.
std::string shown_directory(const std::string& directory)
{
    std::string shown = directory;
    if (shown.empty() || shown[0] != '/') {
        if (char* cwd = getcwd(nullptr, 0)) {
            const std::string here = cwd;
            std::free(cwd);
            shown = shown == "." ? here : here + "/" + shown;
        }
    }
    while (shown.size() > 1 && shown.back() == '/')
        shown.pop_back();
    return shown;
}

// A DOS path looked up on the host: the host path of its drive's root and
// of each name found in turn, and the names of the DOS path.
struct HostPath {
    bool on_a_drive = false; // false for a drive that does not exist
    Root root{".", Origin::no_drive};
    std::vector<std::string> wanted;
    std::vector<std::string> found;

    // The host path; that of a file when every name was found.
    std::string path() const
    {
        std::string path = root.path;
        for (const std::string& name : found)
            path += "/" + name;
        return path;
    }
    // The same for a message: absolute, and with the names from the first
    // one not found on as the DOS path gives them.
    std::string shown() const
    {
        std::string shown = shown_directory(root.path);
        for (std::size_t i = 0; i < wanted.size(); ++i)
            shown += (shown == "/" ? "" : "/") + (i < found.size() ? found[i] : wanted[i]);
        return shown;
    }
};

// Looks up a DOS path; false with errno set when a name is not found.
bool host_path(const char* dospath, HostPath* host)
{
    const char* rest = dospath;
    if (std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') {
        if (std::tolower(static_cast<unsigned char>(rest[0])) != 'c') {
            errno = ENOENT;
            return false;
        }
        host->root = drive_c_root();
        rest += 2;
    } else if (*rest == '\\' || *rest == '/') {
        host->root = drive_c_root();
    }
    host->on_a_drive = true;

    std::string name;
    for (const char* p = rest;; ++p) {
        if (*p == '\\' || *p == '/' || *p == '\0') {
            if (name == "..") {
                if (!host->wanted.empty())
                    host->wanted.pop_back();
            } else if (!name.empty() && name != ".") {
                host->wanted.push_back(name);
            }
            name.clear();
            if (*p == '\0')
                break;
        } else {
            name += *p;
        }
    }
    if (host->wanted.empty()) {
        errno = EISDIR;
        return false;
    }

    std::string path = host->root.path;
    for (const std::string& wanted : host->wanted) {
        std::string found;
        if (!dosfindentry(path, wanted, &found))
            return false;
        path += "/" + found;
        host->found.push_back(found);
    }
    return true;
}

// Which host file a DOS path that cannot be opened is, where drive C: came
// from, and why, as one line without an ending.
std::string failure_text(const char* dospath, const HostPath& host, const char* why)
{
    if (!host.on_a_drive)
        return std::string(dospath) + ": only drive C: exists";
    const char* origin = "";
    switch (host.root.origin) {
    case Origin::variable: origin = "drive C: is BIG5VGA_DRIVE_C"; break;
    case Origin::current_directory: origin = "drive C: is the current directory; set BIG5VGA_DRIVE_C"; break;
    case Origin::installed: origin = "drive C: is the fonts' directory beside the program; set BIG5VGA_DRIVE_C"; break;
    case Origin::no_drive: origin = "a path without a drive is in the current directory"; break;
    }
    return std::string(dospath) + " is " + platform::quoted(host.shown()) + " (" + origin + "): " + why;
}

// Says failure_text on standard error. Keeps errno.
void report_failure(const char* dospath, const HostPath& host, const char* why)
{
    const int error = errno;
    platform::report("%s", failure_text(dospath, host, why).c_str());
    errno = error;
}

// What a file that is no regular file is, for the message.
const char* not_regular_reason(mode_t type)
{
    if (S_ISDIR(type))
        return std::strerror(EISDIR);
    if (S_ISFIFO(type))
        return "Not a regular file (a FIFO)";
    if (S_ISCHR(type))
        return "Not a regular file (a character device)";
    if (S_ISBLK(type))
        return "Not a regular file (a block device)";
    if (S_ISSOCK(type))
        return "Not a regular file (a socket)";
    return "Not a regular file";
}

// The flags of open(2) for a mode of fopen, or -1 for a mode that fopen
// refuses. Descriptors are never inherited, a terminal never becomes the
// controlling one, and nothing blocks in open: a FIFO without a writer or
// a slow device would hold the program before a word.
int open_flags(const char* mode)
{
    int flags;
    switch (mode[0]) {
    case 'r': flags = O_RDONLY; break;
    case 'w': flags = O_WRONLY | O_CREAT | O_TRUNC; break;
    case 'a': flags = O_WRONLY | O_CREAT | O_APPEND; break;
    default: return -1;
    }
    for (const char* m = mode + 1; *m; ++m) {
        if (*m == '+')
            flags = (flags & ~O_ACCMODE) | O_RDWR;
        else if (*m == 'x')
            flags |= O_EXCL;
    }
    return flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
}

// The errno for a file of this type that is no regular file: Linux gives
// ENXIO for a socket that open cannot open, and so do we for a FIFO or a
// device; a directory is EISDIR, as for a write.
int not_regular_error(mode_t type) { return S_ISDIR(type) ? EISDIR : ENXIO; }

} // namespace

std::FILE* dosfopen(const char* path, const char* mode)
{
    HostPath host;
    if (!host_path(path, &host)) {
        report_failure(path, host, std::strerror(errno));
        return nullptr;
    }
    const int flags = open_flags(mode);
    if (flags < 0) {
        errno = EINVAL;
        report_failure(path, host, std::strerror(errno));
        return nullptr;
    }
    const int fd = open(host.path().c_str(), flags, 0666);
    if (fd < 0) {
        report_failure(path, host, std::strerror(errno));
        return nullptr;
    }
    // Only regular files are DOS files: a directory, a FIFO or a device is a
    // file that cannot be opened, never one that hangs a read.
    struct stat st;
    int error = 0;
    const char* why = nullptr;
    if (fstat(fd, &st) != 0) {
        error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        error = not_regular_error(st.st_mode);
        why = not_regular_reason(st.st_mode);
    } else if (const int status = fcntl(fd, F_GETFL); status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) < 0) {
        error = errno;
    }
    std::FILE* file = nullptr;
    if (!error && (flags & O_ACCMODE) == O_RDONLY)
        file = platform::memory_stream(fd, st.st_size);
    if (!error && !file)
        file = fdopen(fd, mode);
    if (!file) {
        if (!error)
            error = errno;
        // Nothing was written through it: a failed close loses nothing.
        (void)close(fd);
        errno = error;
        report_failure(path, host, why ? why : std::strerror(error));
    }
    return file;
}

bool doshostpath(const char* path, std::string* host, std::string* why)
{
    HostPath found;
    if (!host_path(path, &found)) {
        *why = failure_text(path, found, std::strerror(errno));
        return false;
    }
    *host = found.path();
    return true;
}
