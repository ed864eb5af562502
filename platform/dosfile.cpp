#include "dosfile.hpp"

#include <dirent.h>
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
// choice does not depend on the order of the directory.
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
        if (!find_entry(path, wanted, &found)) {
            errno = ENOENT;
            return false;
        }
        path += "/" + found;
    }
    *out = path;
    return true;
}

} // namespace

std::FILE* dosfopen(const char* path, const char* mode)
{
    std::string host;
    if (!host_path(path, &host))
        return nullptr;
    std::FILE* file = std::fopen(host.c_str(), mode);
    // A directory is no file to DOS, though Linux lets fopen open one.
    struct stat st;
    if (file && fstat(fileno(file), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(file);
        errno = EISDIR;
        return nullptr;
    }
    return file;
}
