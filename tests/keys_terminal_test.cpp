#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/fontfixture.hpp"
#include "tests/support/program.hpp"
#include "tests/support/tempdir.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

constexpr auto patience = std::chrono::seconds(30);

// Under AddressSanitizer a crash signal ends the program by the sanitizer's
// report, not by the signal.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitizer_reports_crashes = true;
#else
constexpr bool sanitizer_reports_crashes = false;
#endif

// A pseudo-terminal: the test types at its master end and reads what the
// program writes there; it keeps the slave end open to look at the
// terminal's settings. The master runs in packet mode, so that any change
// of the terminal's flow control (which key mode turns off) is reported
// to the test even when it is undone at once.
class Terminal {
public:
    Terminal()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 || !ptsname(master_))
            throw std::runtime_error(std::string("no pseudo-terminal: ") + std::strerror(errno));
        name_ = ptsname(master_);
        slave_ = open(name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        int on = 1;
        if (slave_ < 0 || ioctl(master_, TIOCPKT, &on) != 0)
            throw std::runtime_error("cannot open the pseudo-terminal's slave end");
    }
    ~Terminal()
    {
        close(slave_);
        close(master_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    const std::string& name() const { return name_; }

    struct termios settings() const
    {
        struct termios t {};
        tcgetattr(slave_, &t);
        return t;
    }
    void set(const struct termios& t) const { tcsetattr(slave_, TCSANOW, &t); }

    // What stty -a says of the terminal.
    std::string stty() const
    {
        const std::string command = "stty -a < " + name_;
        FILE* pipe = popen(command.c_str(), "r");
        std::string text;
        char buffer[512];
        for (std::size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, n);
        if (pipe)
            pclose(pipe);
        return text;
    }

    bool in_key_mode() const { return !(settings().c_lflag & ICANON); }

    // Bytes typed but not yet read by anyone.
    int unread() const
    {
        int n = 0;
        ioctl(slave_, FIONREAD, &n);
        return n;
    }

    void type(const std::string& bytes)
    {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Reads what has come from the program, waiting at most ms for it.
    void drain(int ms)
    {
        pollfd p{master_, POLLIN, 0};
        while (poll(&p, 1, ms) > 0 && (p.revents & POLLIN)) {
            char buffer[1024];
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0)
                return;
            if (buffer[0] == TIOCPKT_DATA)
                output_.append(buffer + 1, static_cast<std::size_t>(n - 1));
            else if (buffer[0] & (TIOCPKT_NOSTOP | TIOCPKT_DOSTOP))
                flow_changed_ = true;
            ms = 0;
        }
    }

    const std::string& output() const { return output_; }
    bool flow_changed() const { return flow_changed_; }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string name_;
    std::string output_;
    bool flow_changed_ = false;
};

bool same_settings(const struct termios& a, const struct termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b);
}

// Waits until done() holds, reading the program's output meanwhile;
// false when it never does.
bool eventually(Terminal& terminal, const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        terminal.drain(10);
    }
    return true;
}

// big5vga run as an interactive shell runs a command: a session leader
// owns the terminal and puts the program, in a process group of its own,
// in the terminal's foreground, so that Ctrl+C, Ctrl+\ and Ctrl+Z reach it
// and a stop is a real stop. The leader reports the program's process id
// and, at its end, its wait status.
class Session {
public:
    struct Options {
        fs::path drive;
        fs::path snapshots;
        int input = -1; // standard input instead of the terminal, when not -1
    };

    Session(Terminal& terminal, const Options& options) : terminal_(terminal)
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("BIG5VGA_", 0) != 0)
                env.emplace_back(*e);
        env.push_back("BIG5VGA_DRIVE_C=" + options.drive.string());
        env.push_back("BIG5VGA_SNAPSHOTS=" + options.snapshots.string());
        env.push_back("BIG5VGA_VIDEO=headless");
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string path = testsupport::program_path("big5vga");
        char* argv[] = {path.data(), nullptr};
        const std::string tty = terminal.name();
        const std::string cwd = work_.str();

        int go[2];
        if (pipe2(report_, O_CLOEXEC) != 0 || pipe2(go, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        leader_ = fork();
        if (leader_ < 0)
            throw std::runtime_error("fork failed");
        if (leader_ == 0) {
            setsid();
            const int fd = open(tty.c_str(), O_RDWR);
            if (fd < 0 || ioctl(fd, TIOCSCTTY, 0) != 0)
                _exit(120);
            const pid_t program = fork();
            if (program == 0) {
                setpgid(0, 0);
                char ready;
                if (read(go[0], &ready, 1) != 1)
                    _exit(121);
                dup2(options.input >= 0 ? options.input : fd, 0);
                dup2(fd, 1);
                dup2(fd, 2);
                // As a shell starts a command: default signal actions, none
                // blocked, whatever the test runner had; and no core files.
                for (int s = 1; s < NSIG; ++s)
                    signal(s, SIG_DFL);
                sigset_t none;
                sigemptyset(&none);
                sigprocmask(SIG_SETMASK, &none, nullptr);
                const struct rlimit no_core {0, 0};
                setrlimit(RLIMIT_CORE, &no_core);
                if (chdir(cwd.c_str()) != 0)
                    _exit(122);
                execve(argv[0], argv, envp.data());
                _exit(127);
            }
            setpgid(program, program);
            tcsetpgrp(fd, program);
            if (write(go[1], "g", 1) != 1 || write(report_[1], &program, sizeof program) != sizeof program)
                _exit(123);
            int status = 0;
            while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
            }
            _exit(write(report_[1], &status, sizeof status) == sizeof status ? 0 : 124);
        }
        close(go[0]);
        close(go[1]);
        close(report_[1]);
        report_[1] = -1;
        if (!read_report(&pid_, sizeof pid_))
            throw std::runtime_error("the program never started");
    }

    ~Session()
    {
        if (!ended_ && pid_ > 0)
            kill(pid_, SIGKILL);
        waitpid(leader_, nullptr, 0);
        close(report_[0]);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    pid_t pid() const { return pid_; }

    // Waits for the program's end; false when it never comes.
    bool ended()
    {
        if (!ended_)
            ended_ = read_report(&status_, sizeof status_);
        return ended_;
    }
    int status() const { return status_; }

    // Whether the program is stopped, as by Ctrl+Z.
    bool stopped() const
    {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto paren = line.rfind(')');
        return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'T';
    }

private:
    bool read_report(void* into, std::size_t size)
    {
        std::size_t got = 0;
        return eventually(terminal_, [&] {
            pollfd p{report_[0], POLLIN, 0};
            if (poll(&p, 1, 0) <= 0)
                return false;
            const ssize_t n = read(report_[0], static_cast<char*>(into) + got, size - got);
            if (n > 0)
                got += static_cast<std::size_t>(n);
            return n <= 0 || got == size;
        }) && got == size;
    }

    Terminal& terminal_;
    TempDir work_; // the program's current directory
    int report_[2] = {-1, -1};
    pid_t leader_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
};

// A terminal whose settings are not the defaults, so that "put back" must
// mean "as found", and a drive C: with the font files.
class TerminalRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::write_font_set(drive.path());
        struct termios t = terminal.settings();
        t.c_cc[VERASE] = 8;
        t.c_iflag |= IXANY;
        t.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
        terminal.set(t);
        before = terminal.settings();
        stty_before = terminal.stty();
        ASSERT_NE(stty_before, "");
    }

    Session::Options options() const { return {drive.path(), snapshots.path()}; }

    bool snapshot(int n) const { return fs::exists(snapshots.path() / ("screen-" + std::to_string(n) + ".png")); }

    // The terminal as it was before the run.
    void expect_restored(const char* when)
    {
        EXPECT_TRUE(same_settings(terminal.settings(), before)) << when;
        EXPECT_EQ(terminal.stty(), stty_before) << when;
    }

    Terminal terminal;
    TempDir drive;
    TempDir snapshots;
    struct termios before {};
    std::string stty_before;
};

struct Key {
    const char* name;
    std::string bytes;
    int codes;
};

// Keys typed one at a time, each once the program waits for it: a key's
// codes are counted by the snapshots, since the wait after k codes writes
// screen-k. At the end no byte is left unread: a key that gave too many
// codes would have ended the run before the last key was read.
TEST_F(TerminalRun, KeysAreCountedAgainstTheFiveWaits)
{
    const std::vector<std::vector<Key>> runs = {
        {{"F1", "\x1bOP", 2}, {"Up", "\x1b[A", 2}, {"Escape", "\x1b", 1}},
        {{"a", "a", 1}, {"Escape", "\x1b", 1}, {"F1 console", "\x1b[[A", 2}, {"Enter", "\r", 1}},
        {{"Ctrl+Right", "\x1b[1;5C", 2}, {"Delete", "\x1b[3~", 2}, {"Backspace", "\x7f", 1}},
        {{"F12", "\x1b[24~", 2}, {"Escape", "\x1b", 1}, {"Home", "\x1bOH", 2}},
        {{"Shift+Tab, unknown", "\x1b[Z", 3}, {"e acute", "\xc3\xa9", 2}},
    };
    for (const auto& keys : runs) {
        Session run(terminal, options());
        ASSERT_TRUE(eventually(terminal, [&] { return terminal.in_key_mode(); })) << "no first wait in key mode";
        int codes = 0;
        for (const Key& key : keys) {
            terminal.type(key.bytes);
            codes += key.codes;
            if (codes == 5)
                break;
            ASSERT_TRUE(eventually(terminal, [&] { return snapshot(codes); }))
                << key.name << ": the wait after code " << codes << " never began";
            EXPECT_FALSE(snapshot(codes + 1)) << key.name << " gave more than " << key.codes << " codes";
        }
        ASSERT_TRUE(run.ended()) << "the last key did not end the run";
        EXPECT_TRUE(WIFEXITED(run.status()) && WEXITSTATUS(run.status()) == 0) << run.status();
        EXPECT_EQ(terminal.unread(), 0) << keys.back().name << " was never read";
        terminal.drain(0);
        EXPECT_EQ(terminal.output(), "") << "keys were echoed";
        EXPECT_TRUE(terminal.flow_changed()) << "key mode was never entered";
        expect_restored(keys.front().name);
        fs::remove_all(snapshots.path());
        fs::create_directory(snapshots.path());
    }
}

// A font error ends the run before its first key wait: the terminal is
// never touched.
TEST_F(TerminalRun, AFontErrorLeavesTheTerminalUntouched)
{
    fs::remove(drive.path() / "et3" / "ASCFONT.24");
    Session run(terminal, options());
    ASSERT_TRUE(run.ended());
    EXPECT_TRUE(WIFEXITED(run.status()) && WEXITSTATUS(run.status()) == 1) << run.status();
    terminal.drain(100);
    EXPECT_NE(terminal.output().find("Cannot open ASCFONT.24"), std::string::npos) << terminal.output();
    EXPECT_FALSE(terminal.flow_changed());
    expect_restored("after a font error");
}

// Keys from a pipe are bytes as they come, escape sequences too, and the
// terminal the program writes to is never touched.
TEST_F(TerminalRun, APipedStandardInputLeavesTheTerminalUntouched)
{
    int keys[2];
    ASSERT_EQ(pipe2(keys, O_CLOEXEC), 0);
    Session::Options o = options();
    o.input = keys[0];
    Session run(terminal, o);
    close(keys[0]);
    ASSERT_EQ(write(keys[1], "\x1b[A", 3), 3);
    EXPECT_TRUE(eventually(terminal, [&] { return snapshot(3); })) << "Escape, [ and A are not three codes";
    ASSERT_EQ(write(keys[1], "xy", 2), 2);
    close(keys[1]);
    ASSERT_TRUE(run.ended());
    EXPECT_TRUE(WIFEXITED(run.status()) && WEXITSTATUS(run.status()) == 0) << run.status();
    EXPECT_FALSE(terminal.flow_changed());
    expect_restored("after a piped run");
}

// A signal in the middle of a run, typed or sent: the terminal is put back,
// and the program ends by that signal, as it would have.
TEST_F(TerminalRun, ASignalMidRunEndsItByThatSignalWithTheTerminalRestored)
{
    struct Case {
        int signal;
        const char* typed; // the key that raises it, or nullptr to send it
        bool crash = false;
    };
    const Case cases[] = {
        {SIGINT, "\x03"},  {SIGQUIT, "\x1c"},       {SIGTERM, nullptr},
        {SIGHUP, nullptr}, {SIGSEGV, nullptr, true}, {SIGABRT, nullptr},
    };
    for (const Case& c : cases) {
        const std::string name = strsignal(c.signal);
        Session run(terminal, options());
        ASSERT_TRUE(eventually(terminal, [&] { return terminal.in_key_mode(); })) << name;
        terminal.type("x");
        ASSERT_TRUE(eventually(terminal, [&] { return snapshot(1); })) << name;
        if (c.typed)
            terminal.type(c.typed);
        else
            kill(run.pid(), c.signal);
        ASSERT_TRUE(run.ended()) << name;
        if (!(c.crash && sanitizer_reports_crashes)) {
            EXPECT_TRUE(WIFSIGNALED(run.status()) && WTERMSIG(run.status()) == c.signal)
                << name << ": " << run.status();
        }
        expect_restored(name.c_str());
        fs::remove_all(snapshots.path());
        fs::create_directory(snapshots.path());
    }
}

// Ctrl+Z hands the terminal back as it was while the program is stopped;
// continuing puts key mode back on, and the run goes on to its end. So it
// does after a stop the program never sees (SIGSTOP), during which the
// shell set the terminal to its own liking, as bash does.
TEST_F(TerminalRun, AStoppedRunGivesTheTerminalBackUntilItContinues)
{
    Session run(terminal, options());
    ASSERT_TRUE(eventually(terminal, [&] { return terminal.in_key_mode(); }));
    terminal.type("a");
    ASSERT_TRUE(eventually(terminal, [&] { return snapshot(1); }));

    terminal.type("\x1a");
    ASSERT_TRUE(eventually(terminal, [&] { return run.stopped(); })) << "Ctrl+Z did not stop the program";
    expect_restored("while stopped by Ctrl+Z");
    kill(run.pid(), SIGCONT);
    ASSERT_TRUE(eventually(terminal, [&] { return terminal.in_key_mode(); })) << "key mode not back after Ctrl+Z";
    terminal.type("\x1bOP");
    ASSERT_TRUE(eventually(terminal, [&] { return snapshot(3); }));

    kill(run.pid(), SIGSTOP);
    ASSERT_TRUE(eventually(terminal, [&] { return run.stopped(); }));
    terminal.set(before);
    kill(run.pid(), SIGCONT);
    ASSERT_TRUE(eventually(terminal, [&] { return terminal.in_key_mode(); })) << "key mode not back after SIGSTOP";
    terminal.type("b");
    EXPECT_TRUE(eventually(terminal, [&] { return snapshot(4); })) << "a stop gave a code";
    // What is typed after the last key stays for the shell.
    terminal.type("c" + std::string("ahead"));
    ASSERT_TRUE(run.ended());
    EXPECT_TRUE(WIFEXITED(run.status()) && WEXITSTATUS(run.status()) == 0) << run.status();
    EXPECT_EQ(terminal.unread(), 5);
    expect_restored("after the run");
}

} // namespace
