#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct RunResult {
    int status = -1; // exit status, or -1 when ended by a signal
    int signal = 0;  // the signal that ended it, or 0
    std::string out;
    std::string err;
};

struct RunOptions {
    std::vector<std::string> args;
    // Variables to set; an empty optional unsets one. Every BIG5VGA_
    // variable not named here is unset, so the caller's settings never leak in.
    std::map<std::string, std::optional<std::string>> env;
    std::string input;              // written to standard input, then closed
    std::string cwd;                // working directory; empty: this one
    int timeout_seconds = 60;       // killed after this
    unsigned long memory_limit = 0; // bytes of address space (RLIMIT_AS); 0: none
    unsigned long file_limit = 0;   // bytes a file may reach (RLIMIT_FSIZE, ulimit -f); 0: none
    bool default_sigpipe = false;   // SIGPIPE at its default action, as from a shell (else ignored)
};

// Clock ticks of CPU time (user and system) a running process has used,
// from /proc; -1 when it cannot be read.
long cpu_ticks(pid_t pid);

// The path of a program built beside the tests (big5vga, big5vga-type, ...).
std::string program_path(const std::string& name);

// Runs a program to its end and collects what it wrote.
RunResult run_program(const std::string& path, const RunOptions& options);

// A program started with a pipe on its standard input that stays open until
// close_input, for tests that feed keys one at a time. Its output goes to
// files, so it never blocks on a full pipe. The destructor kills it if it
// still runs.
class Spawned {
public:
    Spawned(const std::string& path, const RunOptions& options);
    ~Spawned();
    Spawned(const Spawned&) = delete;
    Spawned& operator=(const Spawned&) = delete;

    // The process id, for tests that signal it or read /proc.
    pid_t pid() const { return pid_; }
    void write_input(const std::string& bytes);
    // Sends signal_number to the program.
    void send_signal(int signal_number);
    void close_input();
    // Whether it has ended, waiting at most seconds for it to.
    bool ended_within(double seconds);
    // Waits for the end (killing it after options.timeout_seconds) and
    // returns what it wrote.
    RunResult finish();

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int timeout_;
    bool reaped_ = false;
    int status_ = 0;
    std::string outpath_, errpath_;
};

} // namespace testsupport
