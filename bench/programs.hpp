#pragma once

#include <string>
#include <utility>
#include <vector>

namespace bench {

// Runs a built program to its end: its arguments, environment variables
// set on top of this process's, standard input from the file input and
// standard output and error into the file output. Returns true when it
// exited with status 0; else false with *error saying how it ended.
bool runprogram(const std::string& program, const std::vector<std::string>& arguments,
                const std::vector<std::pair<std::string, std::string>>& environment, const std::string& input,
                const std::string& output, std::string* error);

// A new empty directory for one run of the benchmarks, removed when the
// returned object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    // Empty when it could not be made.
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace bench
