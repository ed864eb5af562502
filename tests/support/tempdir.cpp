/*
 * Gives tests scratch places on disk and plain helpers to fill and inspect them. TempDir and Tmpfs
 * tie a directory and a mount to an object's lifetime. A Tmpfs placed inside a TempDir must be
 * destroyed first, since a directory still mounted on cannot be removed. tree turns a directory
 * into a map of strings, so two states can be compared with ==.
 */
#include "tests/support/tempdir.hpp"

#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace testsupport {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "big5vga-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer ending in a null byte.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = name.data();
}

TempDir::~TempDir()
{
    // A destructor that throws ends the program, so a failed removal is dropped.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

Tmpfs::Tmpfs(const std::filesystem::path& where, const char* options, unsigned long flags) : where_(where)
{
    // Makes only the last directory and throws if its parent is missing; a refused mount merely
    // leaves mounted_ false.
    std::filesystem::create_directory(where_);
    mounted_ = mount("tmpfs", where_.c_str(), "tmpfs", flags, options) == 0;
}

Tmpfs::~Tmpfs()
{
    if (mounted_)
        umount(where_.c_str());
}

void write_file(const std::filesystem::path& path, const std::string& bytes)
{
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open also sets the state tested here, so it needs no check of its own.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> file_names(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // directory_iterator promises no order, so sorting makes the result comparable.
    std::sort(names.begin(), names.end());
    return names;
}

std::map<std::string, std::string> tree(const std::filesystem::path& dir)
{
    std::map<std::string, std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        const std::string name = entry.path().lexically_relative(dir).string();
        // lstat describes a link itself, where stat would describe its target. An entry that
        // vanishes before this call is left out.
        struct stat st;
        if (lstat(entry.path().c_str(), &st) != 0)
            continue;
        std::string what;
        if (S_ISLNK(st.st_mode))
            what = "link -> " + std::filesystem::read_symlink(entry.path()).string();
        else if (S_ISREG(st.st_mode))
            what = "file " + std::to_string(st.st_mode & 07777) + " " + std::to_string(st.st_uid) + ":" +
                   std::to_string(st.st_gid) + " " + read_file(entry.path());
        else if (S_ISFIFO(st.st_mode))
            what = "fifo";
        else if (S_ISCHR(st.st_mode))
            what = "device";
        else
            what = "directory";
        found[name] = what;
    }
    return found;
}

} // namespace testsupport
