#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// A small tmpfs mounted over a fresh directory for as long as it lives;
// mounted() is false where the test may not mount one (not root, or in a
// container that forbids it): the test then skips.
class Tmpfs {
public:
    Tmpfs(const std::filesystem::path& where, const char* options, unsigned long flags = 0);
    ~Tmpfs();
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;
    bool mounted() const { return mounted_; }

private:
    std::filesystem::path where_;
    bool mounted_ = false;
};

// Writes bytes to path, making its directories.
void write_file(const std::filesystem::path& path, const std::string& bytes);

// The whole content of a file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// The names of the entries of dir, sorted.
std::vector<std::string> file_names(const std::filesystem::path& dir);

// Everything under dir (hidden names included), each relative name with
// its kind: for a file its mode (decimal), owner and bytes, for a link its
// target; "fifo", "device", "directory" for the rest. Two trees compare
// equal when the run between them left every path as it found it.
std::map<std::string, std::string> tree(const std::filesystem::path& dir);

} // namespace testsupport
