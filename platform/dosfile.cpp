#include "dosfile.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool is_directory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry of directory whose name equals name but for ASCII case. An
// exact match wins; among other matches the smallest name, so that the
// choice does not depend on the order of the directory. False with errno
// set when there is none.
bool find_entry(const std::string& directory, const std::string& name, std::string* found)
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

// The installed drive C: beside the executable: PREFIX/share/big5vga/c for
// PREFIX/bin/big5vga, wherever PREFIX has been moved to. "" when there is
// none.
std::string installed_drive_c()
{
    char exe[4096];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof exe)
        return "";
    std::string prefix(exe, static_cast<std::size_t>(length));
    for (int up = 0; up < 2; ++up) {
        const std::size_t slash = prefix.rfind('/');
        if (slash == std::string::npos)
            return "";
        prefix.erase(slash);
    }
    const std::string root = prefix + "/share/big5vga/c";
    return is_directory(root) ? root : "";
}

// The host directory that is the root of drive C:. The variable wins; then
// a current directory that holds the font folder; then the installed fonts;
// else the current directory, so that a missing file is missing there.
std::string drive_c_root()
{
    const char* root = std::getenv("BIG5VGA_DRIVE_C");
    if (root && *root)
        return root;
    std::string folder;
    if (find_entry(".", "et3", &folder) && is_directory(folder))
        return ".";
    const std::string installed = installed_drive_c();
    return installed.empty() ? "." : installed;
}

// The host path of a DOS path, or false with errno set.
bool host_path(const char* dospath, std::string* out)
{
    const char* rest = dospath;
    std::string root = ".";
    if (std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') {
        if (std::tolower(static_cast<unsigned char>(rest[0])) != 'c') {
            errno = ENOENT;
            return false;
        }
        root = drive_c_root();
        rest += 2;
    } else if (*rest == '\\' || *rest == '/') {
        root = drive_c_root();
    }

    std::vector<std::string> names;
    std::string name;
    for (const char* p = rest;; ++p) {
        if (*p == '\\' || *p == '/' || *p == '\0') {
            if (name == "..") {
                if (!names.empty())
                    names.pop_back();
            } else if (!name.empty() && name != ".") {
                names.push_back(name);
            }
            name.clear();
            if (*p == '\0')
                break;
        } else {
            name += *p;
        }
    }
    if (names.empty()) {
        errno = EISDIR;
        return false;
    }

    std::string path = root;
    for (const std::string& wanted : names) {
        std::string found;
        if (!find_entry(path, wanted, &found))
            return false;
        path += "/" + found;
    }
    *out = path;
    return true;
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
    std::string host;
    if (!host_path(path, &host))
        return nullptr;
    const int flags = open_flags(mode);
    if (flags < 0) {
        errno = EINVAL;
        return nullptr;
    }
    const int fd = open(host.c_str(), flags, 0666);
    if (fd < 0)
        return nullptr;
    // Only regular files are DOS files: a directory, a FIFO or a device is a
    // file that cannot be opened, never one that hangs a read.
    struct stat st;
    int error = 0;
    if (fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = not_regular_error(st.st_mode);
    else if (const int status = fcntl(fd, F_GETFL); status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) < 0)
        error = errno;
    std::FILE* file = error ? nullptr : fdopen(fd, mode);
    if (!file) {
        if (!error)
            error = errno;
        // Nothing was written through it: a failed close loses nothing.
        (void)close(fd);
        errno = error;
    }
    return file;
}
