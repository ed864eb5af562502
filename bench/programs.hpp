#pragma once

#include <string>
#include <utility>
#include <vector>

namespace bench {

// Runs a built program to its end: its arguments, environment variables
// set on top of this process's, standard input from the file input and
// standard output and error into the file output. Returns true when it
// exited with status 0; else false with *error saying how it ended. When
// peak is given, the program runs under a small process of this program
// (see measuredrun) and *peak gets its peak resident memory in KiB; that
// costs an extra start-up, so time the runs without it.
bool runprogram(const std::string& program, const std::vector<std::string>& arguments,
                const std::vector<std::pair<std::string, std::string>>& environment, const std::string& input,
                const std::string& output, std::string* error, long* peak = nullptr);

// Runs argv (argv[0] the program's path) with the variables "NAME=value" of
// environment set on top of this process's, standard input from the file
// input and standard output and error into the file output, made or
// emptied, and waits for its end: *status is its wait status. False, with
// *error naming program, when it cannot be started or waited for.
bool spawnandwait(const std::string& program, const std::vector<std::string>& argv,
                  const std::vector<std::string>& environment, const std::string& input, const std::string& output,
                  int* status, std::string* error);

// The first argument of this program that makes it measuredrun instead.
inline constexpr char measuredflag[] = "--measured-run";

// big5vga-bench --measured-run PEAKFILE PROGRAM ARGS...: runs PROGRAM and
// writes its peak resident memory in KiB into PEAKFILE; exits as PROGRAM
// did. A child's peak counts the memory of the process it was started from
// (an exec keeps the larger), so the program is started from this fresh,
// small process and not from the benchmark with all its texts and fonts.
int measuredrun(int argc, char** argv);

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
