#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fontfixture.hpp"
#include "tests/support/program.hpp"
#include "tests/support/tempdir.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

struct Outcome {
    int status = -1; // exit status, or -1 when ended by a signal
    int signal = 0;
    std::string out, err; // what the files given for 1 and 2 hold after
};

// Runs a program with each standard descriptor on the host file given, or
// closed where there is none; killed after 30 seconds. Variables are the
// caller's but for BIG5VGA_ ones, which come from settings only.
Outcome run_with(const std::vector<std::string>& command, const std::vector<std::string>& settings,
                 const std::array<std::optional<fs::path>, 3>& descriptors)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "BIG5VGA_", 8) != 0)
            env.push_back(*e);
    env.insert(env.end(), settings.begin(), settings.end());
    std::vector<char*> argv, envp;
    for (const std::string& a : command)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        int opened[3] = {-1, -1, -1};
        for (int fd = 0; fd < 3; ++fd) {
            if (!descriptors[fd])
                continue;
            const int flags = fd == 0 ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC;
            const int file = open(descriptors[fd]->c_str(), flags | O_CLOEXEC, 0644);
            opened[fd] = file < 0 ? -1 : fcntl(file, F_DUPFD_CLOEXEC, 10);
            if (opened[fd] < 0)
                _exit(126);
        }
        for (int fd = 0; fd < 3; ++fd) {
            if (opened[fd] < 0)
                close(fd);
            else if (dup2(opened[fd], fd) < 0)
                _exit(126);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Outcome o;
    if (WIFEXITED(status))
        o.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        o.signal = WTERMSIG(status);
    for (int fd : {1, 2})
        if (descriptors[fd] && fs::is_regular_file(*descriptors[fd]))
            (fd == 1 ? o.out : o.err) = testsupport::read_file(*descriptors[fd]);
    return o;
}

// A drive C: with the font files, a place for snapshots, and files for the
// standard descriptors: an empty input and two outputs.
class Descriptors : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::write_font_set(drive.path());
        testsupport::write_file(input(), "");
    }
    std::vector<std::string> settings() const
    {
        return {"BIG5VGA_DRIVE_C=" + drive.str(), "BIG5VGA_SNAPSHOTS=" + snapshots.str(), "BIG5VGA_VIDEO=headless"};
    }
    fs::path input() const { return files.path() / "input"; }
    fs::path out() const { return files.path() / "out"; }
    fs::path err() const { return files.path() / "err"; }
    int snapshot_count() const
    {
        return static_cast<int>(std::distance(fs::directory_iterator(snapshots.path()), fs::directory_iterator{}));
    }
    void clear_snapshots() const
    {
        for (const auto& entry : fs::directory_iterator(snapshots.path()))
            fs::remove(entry.path());
    }

    TempDir drive, snapshots, files;
};

// Whichever of the three is closed, the demo runs straight through as it
// does from an empty input, and writes nothing it should not.
TEST_F(Descriptors, TheDemoRunsThroughWithAnyOfThemClosed)
{
    const std::string demo = testsupport::program_path("big5vga");
    const std::array<std::optional<fs::path>, 3> cases[] = {
        {input(), out(), err()},
        {std::nullopt, out(), err()},
        {input(), std::nullopt, err()},
        {input(), out(), std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c[0] ? "" : " 0") + (c[1] ? "" : " 1") + (c[2] ? "" : " 2") + " closed");
        const Outcome o = run_with({demo}, settings(), c);
        EXPECT_EQ(o.signal, 0);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(snapshot_count(), 4);
        clear_snapshots();
    }
}

// With a descriptor closed, no file of the run's own (a font file, a
// snapshot) may be opened onto it, where a key wait would read it or an
// output write over it: strace shows every descriptor that open gives.
TEST_F(Descriptors, NoFileOfTheRunLandsOnThem)
{
    if (run_with({"/usr/bin/strace", "-o", "/dev/null", "/bin/true"}, {}, {input(), out(), err()}).status != 0)
        GTEST_SKIP() << "strace cannot trace here";
    const fs::path log = files.path() / "trace";
    const std::regex opened_low(R"(open(at)?\(.*\) = [0-2]<([^>]*)>)");
    for (int closed = 0; closed < 3; ++closed) {
        SCOPED_TRACE(std::to_string(closed) + " closed");
        // The shell closes the descriptor for the program alone, so that
        // strace's own files never take it.
        const std::string program = testsupport::program_path("big5vga");
        const std::string shell = "exec " + std::to_string(closed) + "<&- " + program;
        // LeakSanitizer cannot work under ptrace and would fail the run.
        std::vector<std::string> traced = settings();
        traced.push_back("ASAN_OPTIONS=detect_leaks=0");
        const Outcome o = run_with({"/usr/bin/strace", "-f", "-y", "-e", "trace=open,openat", "-o", log.string(),
                                    "/bin/sh", "-c", shell},
                                   traced, {input(), out(), err()});
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(snapshot_count(), 4);
        clear_snapshots();
        std::ifstream trace(log);
        int lines = 0;
        for (std::string line; std::getline(trace, line); ++lines) {
            std::smatch m;
            if (!std::regex_search(line, m, opened_low))
                continue;
            const std::string path = m[2];
            EXPECT_TRUE(path.rfind(drive.str(), 0) != 0 && path.rfind(snapshots.str(), 0) != 0) << line;
        }
        EXPECT_GT(lines, 0) << "nothing traced";
    }
}

// Standard output that cannot take the demo's message: the status stays
// the one the system sets, and standard error says why.
TEST_F(Descriptors, AFailedWriteOfTheMessageIsSaidOnStandardError)
{
    const fs::path full = files.path() / "full";
    // The numbers of the full device, made here: every write fails.
    const bool have_full = mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
    fs::remove(drive.path() / "et3" / "SPCFONT.24");
    const std::string line = "big5vga: c:\\et3\\SPCFONT.24 is " + (drive.path() / "et3" / "SPCFONT.24").string() +
                             " (drive C: is BIG5VGA_DRIVE_C): No such file or directory\n";
    const std::string demo = testsupport::program_path("big5vga");

    const Outcome closed = run_with({demo}, settings(), {input(), std::nullopt, err()});
    EXPECT_EQ(closed.status, 1);
    EXPECT_EQ(closed.err, line + "big5vga: cannot write to standard output: Bad file descriptor\n");

    if (!have_full)
        GTEST_SKIP() << "cannot make a device node here";
    const Outcome o = run_with({demo}, settings(), {input(), full, err()});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, line + "big5vga: cannot write to standard output: No space left on device\n");

    // A run that writes nothing to it has nothing to say.
    testsupport::write_font_set(drive.path());
    const Outcome quiet = run_with({demo}, settings(), {input(), full, err()});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
}

} // namespace
