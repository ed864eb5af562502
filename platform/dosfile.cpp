#include "dosfile.hpp"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string drive_c_root()
{
    const char* root = std::getenv("BIG5VGA_DRIVE_C");
    return root && *root ? root : ".";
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
