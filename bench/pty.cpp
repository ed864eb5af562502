/*
 * Times how fast text passes through a pseudo-terminal: read by a bare loop, by big5vga-term
 * headless, and by big5vga-term in a window on an X server started here. registerpty writes a text
 * file for each workload and registers a benchmark that runs the three on it in turn, each time
 * going into a counter of its own. XServer must have its display before registerpty is called, as
 * the name is copied then, and it and the scratch directory must last until the benchmarks have
 * run.
 */
#include "bench/pty.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "bench/ansi.hpp"
#include "bench/programs.hpp"
#include "bench/table.hpp"

extern char** environ;

namespace bench {

namespace {

// A linear congruential step, wrapping modulo 2^32. The upper 16 bits are returned because the low
// bits of such a generator repeat after short periods. With the fixed seeds below, every run makes
// the same text.
std::uint32_t next(std::uint32_t& seed)
{
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
}

// Lines of printable ASCII of 10 to 79 characters, as logs and sources are.
std::string ascii_lines(std::size_t bytes)
{
    std::string text;
    text.reserve(bytes + 80);
    std::uint32_t seed = 4321;
    while (text.size() < bytes) {
        const unsigned length = 10 + next(seed) % 70;
        // 0x20 plus 0 to 94 gives 0x20 to 0x7E, so no control byte gets in.
        for (unsigned i = 0; i < length; ++i)
            text += static_cast<char>(0x20 + next(seed) % 95);
        text += '\n';
    }
    // The last line may overshoot by up to 80 bytes; the cut makes the size exact, often in the
    // middle of a line.
    text.resize(bytes);
    return text;
}

// Lines of 20 to 39 Big5 characters from the common range (A440-C67E),
// now and then an ASCII word among them.
std::string big5_lines(std::size_t bytes)
{
    std::string text;
    text.reserve(bytes + 80);
    std::uint32_t seed = 8765;
    while (text.size() < bytes) {
        const unsigned length = 20 + next(seed) % 20;
        for (unsigned i = 0; i < length; ++i) {
            if (next(seed) % 16 == 0) {
                text += " big5 ";
                continue;
            }
            // Lead bytes run from A4 to C5, as the remainder is at most 33.
            const unsigned lead = 0xA4 + next(seed) % (0xC6 - 0xA4);
            const unsigned r = next(seed) % 157;
            text += static_cast<char>(lead);
            // The 157 trail bytes lie in two ranges: r of 0 to 62 gives 40 to 7E, and 63 to 156
            // gives A1 to FE. So r = 62 makes 7E and r = 63 makes A1, stepping over the gap.
            text += static_cast<char>(r < 63 ? 0x40 + r : 0xA1 + (r - 63));
        }
        text += '\n';
    }
    text.resize(bytes);
    return text;
}

// A new pty of 80x24 with the kernel's default line settings, as
// big5vga-term makes for its command: the master, and the slave in *slave;
// -1 when it cannot be made.
int open_pty(int* slave)
{
    // O_NOCTTY keeps the pty from becoming the benchmark's own controlling terminal; O_CLOEXEC
    // keeps stray copies out of started programs, which would hold the pty open.
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
        if (master >= 0)
            close(master);
        return -1;
    }
    *slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 24;
    if (*slave < 0 || ioctl(*slave, TIOCSWINSZ, &size) != 0) {
        if (*slave >= 0)
            close(*slave);
        close(master);
        return -1;
    }
    return master;
}

// The bare drain: cat FILE on a new pty, its own session's, the master
// read until the end and dropped. False, with *error, when it cannot run.
bool drain(const std::string& file, std::vector<char>& buffer, std::string* error)
{
    int slave = -1;
    const int master = open_pty(&slave);
    if (master < 0) {
        *error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 do not carry close-on-exec, so cat keeps these three while the
    // original descriptors close.
    for (int fd = 0; fd < 3; ++fd)
        posix_spawn_file_actions_adddup2(&actions, slave, fd);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    const char* argv[] = {"cat", file.c_str(), nullptr};
    pid_t pid;
    const int failed = posix_spawnp(&pid, "cat", &actions, &attributes, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // While this process held the slave open, the read loop below would never see its end.
    close(slave);
    if (failed != 0) {
        close(master);
        *error = std::string("cannot run cat: ") + std::strerror(failed);
        return false;
    }
    // EIO once cat, the last holder of the slave, has gone.
    for (;;) {
        // The master is emptied before the wait: cat blocks once the pty's buffer is full, so
        // waiting first could hang on a large file.
        const ssize_t n = read(master, buffer.data(), buffer.size());
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    close(master);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = "cat failed";
        return false;
    }
    return true;
}

// Runs program with arguments and environment variables set on top of
// this process's, standard input and output on /dev/null; true when it
// exited, with any status, or ended by SIGTERM.
bool run_to_end(const std::string& program, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment, std::string* error)
{
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    int status = 0;
    if (!spawnandwait(program, argv, environment, "/dev/null", "/dev/null", &status, error))
        return false;
    // SIGTERM counts as a good end because the window run below is stopped by that signal.
    if (WIFEXITED(status) || (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM))
        return true;
    *error = program + " ended by signal " + std::to_string(WTERMSIG(status));
    return false;
}

} // namespace

XServer::XServer()
{
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return;
    pid_ = fork();
    if (pid_ == 0) {
        // Gone with the benchmark, however it ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const std::string fd = std::to_string(report[1]);
        // Only the write end is let through the exec, for Xvfb to report on; the read end stays
        // close-on-exec.
        fcntl(report[1], F_SETFD, 0);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's write end closed, the read below returns 0 if Xvfb ends without reporting,
    // instead of waiting for ever.
    close(report[1]);
    char number[16] = {};
    std::size_t have = 0;
    // The number may come in parts, so reading goes on to the newline. One byte of the zeroed
    // array is left over to end the string for atoi: "99\n" becomes ":99". After a failed fork the
    // loop is skipped and display_ gets no number.
    while (pid_ > 0 && have + 1 < sizeof number) {
        const ssize_t n = read(report[0], number + have, sizeof number - 1 - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        have += static_cast<std::size_t>(n);
        if (std::memchr(number, '\n', have))
            break;
    }
    close(report[0]);
    if (have > 0 && number[0] >= '0' && number[0] <= '9')
        display_ = ":" + std::to_string(std::atoi(number));
}
XServer::~XServer()
{
    // The test matters after a failed fork: pid_ is then -1, and kill(-1) would signal every
    // process this one may signal.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) { }
    }
}

std::string
registerpty(const PtySetup& setup,
            const std::function<benchmark::internal::Benchmark*(benchmark::internal::Benchmark*)>& configure)
{
    const std::string term = setup.programs + "/big5vga-term";
    std::string note;
    // Without a display the other two measurements still run; the note only tells the caller what
    // is absent.
    if (setup.window && setup.display.empty())
        note = "No Xvfb came up: the window's rows did not run.";
    for (const char* name : pty_workloads) {
        const std::string workload = name;
        const std::string file = setup.scratch + "/pty-" + workload + ".txt";
        {
            // The enclosing block closes the stream, which flushes the text to disk before a
            // benchmark can read it.
            std::ofstream out(file, std::ios::binary);
            out << (workload == "ascii" ? ascii_lines(setup.bytes)
                    : workload == "art" ? dense_art(setup.bytes, Art::big5)
                                        : big5_lines(setup.bytes));
        }
        // The three in turn in each repetition, so that each ratio is of
        // runs made under the same load.
        configure(benchmark::RegisterBenchmark(("pty/" + workload).c_str(), [term, file, drivec = setup.drivec,
                                                                             display = setup.display](
                                                                                benchmark::State& state) {
            // Allocated once, outside the timed runs. The lambda runs after registerpty has
            // returned, so it works on copies of the paths and the display, not on setup.
            std::vector<char> buffer(65536);
            std::string error;
            const auto timed = [&](const char* counter, const std::function<bool()>& run) {
                const auto start = std::chrono::steady_clock::now();
                const bool ran = run();
                const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
                // Assigned, not added up: after several iterations the counter holds the time of
                // the last one. The benchmark's own time covers all the runs together.
                state.counters[counter] = took.count();
                return ran;
            };
            for (auto _ : state) {
                if (!timed("drain_ns", [&] { return drain(file, buffer, &error); }) ||
                    !timed("term_ns",
                           [&] {
                               return run_to_end(term, {"--drive-c", drivec, "--", "cat", file},
                                                 {"BIG5VGA_VIDEO=headless"}, &error);
                           }) ||
                    (!display.empty() && !timed("window_ns", [&] {
                        // The shell takes the file as $0, so the path needs no quoting inside the
                        // command. When cat has succeeded, the shell sends SIGTERM to its parent,
                        // which ends the run.
                        return run_to_end(
                            term, {"--drive-c", drivec, "--", "/bin/sh", "-c", "cat \"$0\" && kill -TERM $PPID", file},
                            {"BIG5VGA_VIDEO=window", "DISPLAY=" + display}, &error);
                    }))) {
                    // The || chain stops at the first failure, so error holds the message of the
                    // run that failed and the later ones are not started.
                    state.SkipWithError(error.c_str());
                    return;
                }
            }
        }));
    }
    return note;
}

} // namespace bench
