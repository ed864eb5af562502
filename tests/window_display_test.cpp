// The window on a real X server: each test starts its own Xvfb, runs the
// program under a pseudo-terminal with BIG5VGA_VIDEO=window, and looks at
// the window from outside (ImageMagick's import for pixels, xdotool for
// keys and sizes, an Xlib message for closing).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fontfixture.hpp"
#include "tests/support/pngread.hpp"
#include "tests/support/program.hpp"
#include "tests/support/tempdir.hpp"
#include "tests/support/vgapalette.hpp"
#include "tests/support/xvfb.hpp"
#include "tests/window_xlib.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::program_path;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::Xvfb;
using testsupport::eventually;
using testsupport::find_tool;
using Rgb = std::array<std::uint8_t, 3>;

constexpr int desktop_width = Xvfb::width;
constexpr int desktop_height = Xvfb::height;

// A program run with a pseudo-terminal as its standard input, as from a
// shell, its output going to files.
class TerminalRun {
public:
    TerminalRun(const std::string& path, const std::map<std::string, std::optional<std::string>>& env,
                const fs::path& dir)
        : out_(dir / "out"), err_(dir / "err")
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            return;
        const std::string slave_name = ptsname(master_);
        slave_ = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
        if (slave_ < 0 || tcgetattr(slave_, &before_) != 0)
            return;

        std::vector<std::string> vars;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            if (name.rfind("BIG5VGA_", 0) != 0 && !env.count(name))
                vars.push_back(entry);
        }
        for (const auto& [name, value] : env)
            if (value)
                vars.push_back(name + "=" + *value);

        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            const int tty = open(slave_name.c_str(), O_RDWR);
            const int out = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (tty < 0 || out < 0 || err < 0)
                _exit(127);
            dup2(tty, STDIN_FILENO);
            dup2(out, STDOUT_FILENO);
            dup2(err, STDERR_FILENO);
            std::vector<char*> envp;
            for (auto& v : vars)
                envp.push_back(v.data());
            envp.push_back(nullptr);
            std::string arg0 = path;
            char* argv[] = {arg0.data(), nullptr};
            execve(path.c_str(), argv, envp.data());
            _exit(127);
        }
    }
    ~TerminalRun()
    {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (slave_ >= 0)
            close(slave_);
        if (master_ >= 0)
            close(master_);
    }
    TerminalRun(const TerminalRun&) = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;

    pid_t pid() const { return pid_; }

    // Types bytes at the terminal.
    void type(const std::string& bytes) const
    {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Whether the program has put the terminal into key mode.
    bool in_key_mode() const
    {
        termios now{};
        return tcgetattr(slave_, &now) == 0 && !(now.c_lflag & ECHO);
    }

    // Whether the terminal is as it was before the run.
    bool terminal_as_before() const
    {
        termios now{};
        return tcgetattr(slave_, &now) == 0 && now.c_lflag == before_.c_lflag && now.c_iflag == before_.c_iflag &&
               now.c_oflag == before_.c_oflag && now.c_cc[VMIN] == before_.c_cc[VMIN] &&
               now.c_cc[VTIME] == before_.c_cc[VTIME];
    }

    // Whether it has ended within limit; killed if not.
    bool ends_within(std::chrono::milliseconds limit)
    {
        if (pid_ <= 0)
            return false;
        const bool ended = eventually(
            [&] {
                if (!reaped_ && waitpid(pid_, &status_, WNOHANG) == pid_)
                    reaped_ = true;
                return reaped_;
            },
            limit);
        if (!ended) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
            reaped_ = true;
        }
        return ended;
    }
    int exit_status() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
    int end_signal() const { return WIFSIGNALED(status_) ? WTERMSIG(status_) : 0; }

    std::string out() const { return testsupport::read_file(out_); }
    std::string err() const { return testsupport::read_file(err_); }

private:
    fs::path out_, err_;
    int master_ = -1;
    int slave_ = -1;
    termios before_{};
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
};

// One Xvfb, and the tools that act on its windows.
class Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Xvfb::installed())
            GTEST_SKIP() << "Xvfb is not installed";
        xvfb_.emplace(scratch_.path() / "xvfb.log");
        ASSERT_FALSE(xvfb_->display().empty()) << testsupport::read_file(scratch_.path() / "xvfb.log");
        // The server names its display as it starts; clients are taken a
        // moment later.
        ASSERT_TRUE(eventually([&] { return testsupport::display_answers(display()); }))
            << testsupport::read_file(scratch_.path() / "xvfb.log");
        testsupport::write_font_set(drive_.path());
    }

    const std::string& display() const { return xvfb_->display(); }

    // Runs a tool against the display; its standard output.
    RunResult tool(const std::string& name, const std::vector<std::string>& args) const
    {
        const std::string path = find_tool(name);
        if (path.empty()) {
            ADD_FAILURE() << name << " is not installed";
            return {};
        }
        RunOptions o;
        o.args = args;
        o.env["DISPLAY"] = display();
        o.timeout_seconds = 30;
        return testsupport::run_program(path, o);
    }

    // The settings of a run in the window; scale empty leaves BIG5VGA_SCALE unset.
    std::map<std::string, std::optional<std::string>> window_env(const std::optional<std::string>& scale) const
    {
        return {{"DISPLAY", display()},
                {"WAYLAND_DISPLAY", std::nullopt},
                {"SDL_VIDEODRIVER", std::nullopt},
                {"BIG5VGA_VIDEO", "window"},
                {"BIG5VGA_SCALE", scale},
                {"BIG5VGA_DRIVE_C", drive_.str()},
                {"BIG5VGA_SNAPSHOTS", snapshots_.str()}};
    }

    // The window titled big5vga, waiting for it to be shown; 0 when none is.
    // A search can fail while another window goes away under it: it is
    // tried again.
    unsigned long window_id() const
    {
        unsigned long id = 0;
        eventually([&] {
            const RunResult r = tool("xdotool", {"search", "--onlyvisible", "--name", "^big5vga$"});
            id = r.status == 0 ? std::strtoul(r.out.c_str(), nullptr, 10) : 0;
            return id != 0;
        });
        return id;
    }

    // Whether no window titled big5vga is left, once the server has had a
    // moment to clear up after a client that went.
    bool window_gone() const
    {
        return eventually(
            [&] {
                const RunResult r = tool("xdotool", {"search", "--name", "^big5vga$"});
                return r.status == 1 && r.out.empty();
            },
            5s);
    }

    std::string id_text(unsigned long id) const { return std::to_string(id); }

    // What the window shows now.
    std::optional<testsupport::PngImage> grab(unsigned long id) const
    {
        const fs::path path = scratch_.path() / "grab.png";
        fs::remove(path);
        if (tool("import", {"-window", id_text(id), "PNG24:" + path.string()}).status != 0)
            return std::nullopt;
        return testsupport::read_png(path.string());
    }

    fs::path snapshot(int n) const { return snapshots_.path() / ("screen-" + std::to_string(n) + ".png"); }

    // The first screen that run shows in window id (0: none was found),
    // from its snapshot; *screen stays empty when there is none.
    void first_screen(unsigned long id, const TerminalRun& run, std::optional<testsupport::PngImage>* screen) const
    {
        ASSERT_NE(id, 0u) << run.err();
        ASSERT_TRUE(eventually([&] { return fs::exists(snapshot(1)); }));
        *screen = testsupport::read_png(snapshot(1).string());
    }

    // Sends keys to the window, focused first: without a window manager
    // nothing else gives it the keyboard.
    void send(unsigned long id, const std::vector<std::string>& keys) const
    {
        ASSERT_EQ(tool("xdotool", {"windowfocus", "--sync", id_text(id)}).status, 0);
        std::vector<std::string> args = {"key", "--delay", "40"};
        args.insert(args.end(), keys.begin(), keys.end());
        ASSERT_EQ(tool("xdotool", args).status, 0);
    }

    // Asks the window to close as a window manager does, with a
    // WM_DELETE_WINDOW message.
    void ask_to_close(unsigned long id) const
    {
        ASSERT_TRUE(testsupport::ask_window_to_close(display(), id))
            << "window " << id << "; now: " << tool("xdotool", {"search", "--name", "^big5vga$"}).out;
    }

    // Runs the demo in a window to its first key wait after a key, closes
    // the window with close(id) and checks that the run then ends as one
    // that ran its course: status 0, nothing written, the terminal as it
    // was and no window left. how says what close did, for the failure.
    void run_until_closed(const std::function<void(unsigned long)>& close, const char* how)
    {
        TerminalRun run(program_path("big5vga"), window_env("1"), scratch_.path());
        run.type("x");
        const unsigned long id = window_id();
        ASSERT_NE(id, 0u) << run.err();
        ASSERT_TRUE(eventually([&] { return fs::exists(snapshot(1)) && run.in_key_mode(); }));
        ASSERT_NO_FATAL_FAILURE(close(id));
        ASSERT_TRUE(run.ends_within(20s)) << "still running after the window was " << how;
        EXPECT_EQ(run.exit_status(), 0);
        EXPECT_EQ(run.out(), "");
        EXPECT_EQ(run.err(), "");
        EXPECT_TRUE(run.terminal_as_before());
        EXPECT_TRUE(window_gone());
    }

    TempDir scratch_;
    TempDir drive_;
    TempDir snapshots_;
    std::optional<Xvfb> xvfb_;
};

// The first pixel where image differs from the screen of the snapshot at
// scale, placed at left, top on black; "" when none does.
std::string difference(const testsupport::PngImage& image, const testsupport::PngImage& screen, int scale, int left,
                       int top)
{
    if (screen.width != 640 || screen.height != 480 || !screen.indexed)
        return "the snapshot is not a 640x480 indexed PNG";
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const int sx = x - left;
            const int sy = y - top;
            Rgb expected = testsupport::vga_rgb(0);
            if (sx >= 0 && sy >= 0 && sx < 640 * scale && sy < 480 * scale)
                expected =
                    testsupport::vga_rgb(screen.index[static_cast<std::size_t>((sy / scale) * 640 + sx / scale)] & 15);
            const Rgb& got = image.rgb[static_cast<std::size_t>(y * image.width + x)];
            if (got != expected) {
                std::ostringstream s;
                s << "pixel " << x << "," << y << " is " << int(got[0]) << "," << int(got[1]) << "," << int(got[2])
                  << ", expected " << int(expected[0]) << "," << int(expected[1]) << "," << int(expected[2]);
                return s.str();
            }
        }
    }
    return "";
}

// Whether the window shows the snapshot at scale, filling it exactly.
void expect_shows(const std::optional<testsupport::PngImage>& image, const fs::path& snapshot, int scale)
{
    ASSERT_TRUE(image) << "cannot grab the window";
    const auto screen = testsupport::read_png(snapshot.string());
    ASSERT_TRUE(screen) << snapshot;
    EXPECT_EQ(image->width, 640 * scale);
    EXPECT_EQ(image->height, 480 * scale);
    if (image->width == 640 * scale && image->height == 480 * scale) {
        EXPECT_EQ(difference(*image, *screen, scale, 0, 0), "") << "against " << snapshot;
    }
}

// Waits for the window that grab grabs to be width x height and show the
// screen at scale, centred on black: "" once it does, else what was wrong
// at the last look. Repainting follows a change of size a moment later.
std::string shows_centred(const std::function<std::optional<testsupport::PngImage>()>& grab,
                          const testsupport::PngImage& screen, int width, int height, int scale)
{
    std::string last = "never grabbed";
    eventually(
        [&] {
            const auto image = grab();
            if (!image)
                return false;
            if (image->width != width || image->height != height) {
                last = "the window is " + std::to_string(image->width) + "x" + std::to_string(image->height);
                return false;
            }
            last = difference(*image, screen, scale, (width - 640 * scale) / 2, (height - 480 * scale) / 2);
            return last.empty();
        },
        15s);
    return last;
}

struct ScaleCase {
    const char* name;
    std::optional<std::string> setting;
    int scale;
    bool complains;
};

void PrintTo(const ScaleCase& c, std::ostream* out) { *out << "BIG5VGA_SCALE=" << c.setting.value_or("(unset)"); }

class WindowScale : public Window, public ::testing::WithParamInterface<ScaleCase> {};

// The desktop is 1920x1200: the default scale is 2. The demo's first two
// screens are compared with their snapshots pixel by pixel.
TEST_P(WindowScale, TheWindowShowsEachScreenAsItsSnapshotAtAWholeScale)
{
    const ScaleCase c = GetParam();
    TerminalRun run(program_path("big5vga"), window_env(c.setting), scratch_.path());
    // The demo's first key wait comes before graphics mode: at the terminal.
    run.type("x");
    ASSERT_TRUE(eventually([&] { return fs::exists(snapshot(1)); })) << run.err() << run.out();
    const unsigned long id = window_id();
    ASSERT_NE(id, 0u);
    expect_shows(grab(id), snapshot(1), c.scale);

    send(id, {"a"});
    ASSERT_TRUE(eventually([&] { return fs::exists(snapshot(2)); })) << run.err();
    expect_shows(grab(id), snapshot(2), c.scale);

    const std::string err = run.err();
    if (c.complains) {
        EXPECT_NE(err.find("BIG5VGA_SCALE=" + *c.setting), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    } else {
        EXPECT_EQ(err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, WindowScale,
                         ::testing::Values(ScaleCase{"one", "1", 1, false}, ScaleCase{"two", "2", 2, false},
                                           ScaleCase{"unset", std::nullopt, 2, false},
                                           ScaleCase{"three, too large for the desktop", "3", 2, true},
                                           ScaleCase{"seventeen", "17", 2, true},
                                           ScaleCase{"fraction", "1.5", 2, true}),
                         [](const ::testing::TestParamInfo<ScaleCase>& param) {
                             std::string name = param.param.name;
                             return name.substr(0, name.find(','));
                         });

TEST_F(Window, KeysBecomeDosCodesOneCodeAWait)
{
    // é is on no key of the server's map: bound to one before the run.
    ASSERT_TRUE(testsupport::bind_keysym(display(), "eacute"));
    TerminalRun run(program_path("window_keyprobe"), window_env("1"), scratch_.path());
    const unsigned long id = window_id();
    ASSERT_NE(id, 0u) << run.err();
    send(id, {"a",       "shift+a", "Return",  "Escape", "BackSpace", "Tab",   "ctrl+b", "F1",     "shift+F1",
              "ctrl+F1", "alt+F1",  "F10",     "shift+F10", "alt+F10", "F11",  "F12",    "alt+q",  "alt+z",
              "Up",      "Down",    "Left",    "Right",  "Home",      "End",   "Prior",  "Next",   "Insert",
              "Delete", "eacute"});
    // The codes so far, then the end that closing the window brings.
    const std::string expected = "ready\n97\n65\n13\n27\n8\n9\n2\n0\n59\n0\n84\n0\n94\n0\n104\n0\n68\n0\n93\n0\n113\n"
                                 "0\n133\n0\n134\n0\n16\n0\n44\n0\n72\n0\n80\n0\n75\n0\n77\n0\n71\n0\n79\n0\n73\n0\n"
                                 "81\n0\n82\n0\n83\n130\n";
    EXPECT_TRUE(eventually([&] { return run.out().size() >= expected.size(); }, 10s));
    // The terminal is heard beside the window.
    run.type("t");
    EXPECT_TRUE(eventually([&] { return run.out().size() >= expected.size() + 4; }, 10s));
    ask_to_close(id);
    ASSERT_TRUE(run.ends_within(20s));
    EXPECT_EQ(run.out(), expected + "116\n-1\nend\n");
    EXPECT_EQ(run.exit_status(), 0);
    EXPECT_EQ(run.err(), "");
}

TEST_F(Window, AltEnterIsNoKey)
{
    TerminalRun run(program_path("window_keyprobe"), window_env("1"), scratch_.path());
    const unsigned long id = window_id();
    ASSERT_NE(id, 0u) << run.err();
    send(id, {"alt+Return", "alt+KP_Enter", "x"});
    EXPECT_TRUE(eventually([&] { return run.out().find("120\n") != std::string::npos; }, 10s));
    EXPECT_EQ(run.out(), "ready\n120\n");
}

// With no window manager nothing honours a request for full screen:
// Alt+Enter sizes the window itself to the usable desktop (all of Xvfb's),
// the picture whole and centred at the largest scale, and Alt+Enter again
// puts it back where it was. The window never asks to be smaller than the
// picture at scale 1.
TEST_F(Window, AltEnterWithNoWindowManagerFillsTheDesktopWithTheWholePicture)
{
    TerminalRun run(program_path("window_keyprobe"), window_env("1"), scratch_.path());
    const unsigned long id = window_id();
    std::optional<testsupport::PngImage> screen;
    first_screen(id, run, &screen);
    ASSERT_TRUE(screen);
    testsupport::WindowPlace before;
    ASSERT_TRUE(testsupport::window_place(display(), id, &before));
    EXPECT_EQ(before.min_width, 640);
    EXPECT_EQ(before.min_height, 480);
    EXPECT_EQ(before.width, 640);
    EXPECT_EQ(before.height, 480);

    struct Step {
        const char* name;
        int x, y, width, height, scale;
    };
    for (const Step step : {Step{"full screen", 0, 0, desktop_width, desktop_height, 2},
                            Step{"back", before.x, before.y, 640, 480, 1}}) {
        SCOPED_TRACE(step.name);
        send(id, {"alt+Return"});
        testsupport::WindowPlace now;
        EXPECT_TRUE(testsupport::window_comes_to(display(), id, step.x, step.y, step.width, step.height, &now))
            << "the window is " << now.width << "x" << now.height << " at " << now.x << "," << now.y;
        EXPECT_EQ(shows_centred([&] { return grab(id); }, *screen, step.width, step.height, step.scale), "");
    }
    EXPECT_EQ(run.out(), "ready\n") << "Alt+Enter is no key";
    EXPECT_EQ(run.err(), "");
}

// A window resized stays at the largest whole scale that fits, centred on
// black.
TEST_F(Window, AResizedWindowKeepsAWholeScaleCentredOnBlack)
{
    TerminalRun run(program_path("window_keyprobe"), window_env("1"), scratch_.path());
    const unsigned long id = window_id();
    std::optional<testsupport::PngImage> screen;
    first_screen(id, run, &screen);
    ASSERT_TRUE(screen);

    struct Size {
        int width, height, scale;
    };
    // Without a window manager nothing keeps a window on the screen: from
    // the corner it can grow to the whole desktop.
    ASSERT_EQ(tool("xdotool", {"windowmove", "--sync", id_text(id), "0", "0"}).status, 0);
    for (const Size size : {Size{1500, 1000, 2}, Size{1919, 1199, 2}, Size{700, 1100, 1}, Size{641, 481, 1}}) {
        ASSERT_EQ(tool("xdotool", {"windowsize", "--sync", id_text(id), std::to_string(size.width),
                                   std::to_string(size.height)})
                      .status,
                  0);
        EXPECT_EQ(shows_centred([&] { return grab(id); }, *screen, size.width, size.height, size.scale), "")
            << size.width << "x" << size.height;
    }
}

// Closing the window lets the demo run to its end: the waits left return
// at once, each still taking its snapshot, the same as headless.
TEST_F(Window, ClosingTheWindowEndsTheRunNormallyWithTheTerminalRestored)
{
    ASSERT_NO_FATAL_FAILURE(run_until_closed([&](unsigned long id) { ask_to_close(id); }, "closed"));
    // The same files, byte for byte, as a headless run's.
    TempDir headless;
    RunOptions o;
    o.env["BIG5VGA_VIDEO"] = "headless";
    o.env["BIG5VGA_DRIVE_C"] = drive_.str();
    o.env["BIG5VGA_SNAPSHOTS"] = headless.str();
    ASSERT_EQ(testsupport::run_program(program_path("big5vga"), o).status, 0);
    for (int n = 1; n <= 4; ++n) {
        const std::string name = "screen-" + std::to_string(n) + ".png";
        ASSERT_TRUE(fs::exists(snapshot(n))) << n;
        EXPECT_EQ(testsupport::read_file(snapshot(n)), testsupport::read_file(headless.path() / name)) << name;
    }
}

// xdotool windowclose with no window manager destroys the window itself:
// the same as its close button, and no word of Xlib's about the requests
// on the window that then fail.
TEST_F(Window, AWindowDestroyedFromOutsideIsClosed)
{
    run_until_closed(
        [&](unsigned long id) {
            ASSERT_EQ(tool("xdotool", {"windowclose", id_text(id)}).status, 0);
        },
        "destroyed");
}

TEST_F(Window, ASignalEndsTheRunByThatSignalWithNoWindowLeft)
{
    for (const int signal_number : {SIGTERM, SIGINT}) {
        TerminalRun run(program_path("big5vga"), window_env("1"), scratch_.path());
        run.type("x");
        ASSERT_NE(window_id(), 0u) << run.err();
        ASSERT_TRUE(eventually([&] { return run.in_key_mode(); }));
        kill(run.pid(), signal_number);
        ASSERT_TRUE(run.ends_within(20s)) << strsignal(signal_number);
        EXPECT_EQ(run.end_signal(), signal_number);
        EXPECT_TRUE(run.terminal_as_before()) << strsignal(signal_number);
        EXPECT_TRUE(window_gone()) << strsignal(signal_number);
    }
}

// A process's user and system time so far, in clock ticks.
long cpu_ticks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t end_of_name = stat.rfind(')');
    if (end_of_name == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(end_of_name + 2));
    std::string field;
    long utime = 0, stime = 0;
    // After the name: state is field 3; utime and stime are 14 and 15.
    for (int n = 3; n <= 15 && fields >> field; ++n) {
        if (n == 14)
            utime = std::stol(field);
        if (n == 15)
            stime = std::stol(field);
    }
    return utime + stime;
}

// A busy wait would use the whole of the seconds waited; a blocked one
// uses next to nothing, even while the window is repainted.
TEST_F(Window, AKeyWaitInTheWindowUsesNoProcessorTime)
{
    TerminalRun run(program_path("window_keyprobe"), window_env("1"), scratch_.path());
    const unsigned long id = window_id();
    ASSERT_NE(id, 0u) << run.err();
    ASSERT_TRUE(eventually([&] { return run.out() == "ready\n" && run.in_key_mode(); }));
    const long before = cpu_ticks(run.pid());
    ASSERT_GE(before, 0);
    std::this_thread::sleep_for(3s);
    const long used = cpu_ticks(run.pid()) - before;
    const long ticks_per_second = sysconf(_SC_CLK_TCK);
    EXPECT_LT(used, ticks_per_second / 4) << "ticks used in 3 s of waiting: " << used;
}

// The demo's settings for a run against no display or one of the test's making.
RunOptions display_run(const TempDir& drive, const TempDir& snapshots, bool named)
{
    RunOptions o;
    o.env["DISPLAY"] = std::nullopt;
    o.env["WAYLAND_DISPLAY"] = std::nullopt;
    o.env["SDL_VIDEODRIVER"] = std::nullopt;
    o.env["BIG5VGA_VIDEO"] = named ? std::optional<std::string>("window") : std::nullopt;
    o.env["BIG5VGA_DRIVE_C"] = drive.str();
    o.env["BIG5VGA_SNAPSHOTS"] = snapshots.str();
    o.timeout_seconds = 20;
    return o;
}

// Without any display, a window asked for by name gives one line naming
// SDL's reason and the run goes on headless; unset, it goes on silently.
TEST(WindowUnavailable, TheRunGoesOnHeadless)
{
    TempDir drive;
    testsupport::write_font_set(drive.path());
    for (const bool named : {true, false}) {
        TempDir snapshots;
        const RunOptions o = display_run(drive, snapshots, named);
        const RunResult r = testsupport::run_program(program_path("big5vga"), o);
        EXPECT_EQ(r.status, 0) << named;
        EXPECT_EQ(r.out, "");
        if (named) {
            EXPECT_EQ(r.err.rfind("big5vga: cannot open the window (", 0), 0u) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        } else {
            EXPECT_EQ(r.err, "");
        }
        for (int n = 1; n <= 4; ++n)
            EXPECT_TRUE(fs::exists(snapshots.path() / ("screen-" + std::to_string(n) + ".png"))) << n;
    }
}

// A display that takes the connection and never answers: a listening
// socket where the X server of a display number of our own would be (the
// abstract name that X clients try first), never accepting.
class SilentDisplay {
public:
    SilentDisplay()
    {
        std::mt19937 random(std::random_device{}());
        for (int attempt = 0; attempt < 20 && fd_ < 0; ++attempt) {
            const int number = std::uniform_int_distribution<int>(30001, 60000)(random);
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
            std::memcpy(address.sun_path + 1, name.data(), name.size()); // sun_path[0] = 0: abstract
            const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
            if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 && listen(fd, 16) == 0) {
                fd_ = fd;
                display_ = ":" + std::to_string(number);
            } else {
                close(fd);
            }
        }
    }
    ~SilentDisplay()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    const std::string& display() const { return display_; }

private:
    int fd_ = -1;
    std::string display_;
};


// A display that never answers is waited for 3 seconds: then headless with
// one line, or, asked for by name, one line and status 1.
TEST(WindowUnavailable, ADisplayThatNeverAnswersIsWaitedForBriefly)
{
    TempDir drive;
    testsupport::write_font_set(drive.path());
    const SilentDisplay silent;
    ASSERT_FALSE(silent.display().empty()) << "no display number free for a socket";
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "BIG5VGA_VIDEO=window" : "BIG5VGA_VIDEO unset");
        TempDir snapshots;
        RunOptions o = display_run(drive, snapshots, named);
        o.env["DISPLAY"] = silent.display();
        const auto start = std::chrono::steady_clock::now();
        const RunResult r = testsupport::run_program(program_path("big5vga"), o);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
        EXPECT_EQ(r.signal, 0) << "killed: it hung";
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find("did not answer within 3 seconds"), std::string::npos) << r.err;
        EXPECT_EQ(r.status, named ? 1 : 0) << r.err;
        EXPECT_EQ(fs::exists(snapshots.path() / "screen-4.png"), !named);
    }
}

// Drivers that show nothing (which CI setups set), and a Wayland display
// that cannot be there, mean headless: silently unless the window was
// asked for, never a wait for keys that nobody can type.
TEST(WindowUnavailable, InvisibleDriversAndAnAbsentWaylandAreHeadless)
{
    TempDir drive;
    testsupport::write_font_set(drive.path());
    const struct {
        const char* what;
        std::map<std::string, std::optional<std::string>> env;
    } cases[] = {
        {"dummy", {{"SDL_VIDEODRIVER", "dummy"}}},
        {"offscreen", {{"SDL_VIDEODRIVER", "offscreen"}}},
        {"both", {{"SDL_VIDEODRIVER", "Offscreen,dummy"}}},
        {"a bogus Wayland display", {{"WAYLAND_DISPLAY", "wayland-bogus"}, {"XDG_RUNTIME_DIR", std::nullopt}}},
    };
    for (const auto& c : cases)
        for (const bool named : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (named ? ", BIG5VGA_VIDEO=window" : ""));
            TempDir snapshots;
            RunOptions o = display_run(drive, snapshots, named);
            for (const auto& [name, value] : c.env)
                o.env[name] = value;
            const RunResult r = testsupport::run_program(program_path("big5vga"), o);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, "");
            if (named)
                EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            else
                EXPECT_EQ(r.err, "");
            EXPECT_TRUE(fs::exists(snapshots.path() / "screen-4.png"));
        }
}

// The X server ends while the window is open and standard input is at its
// end: one line, and the run goes on without the window, to its end, rather
// than spinning on the dead connection; or, when Xlib meets the end inside
// a call before the wait does, one line and status 1.
TEST_F(Window, ADisplayThatGoesAwayEndsTheWindowNotTheWait)
{
    RunOptions o;
    o.env = window_env("1");
    testsupport::Spawned run(program_path("big5vga"), o);
    run.close_input();
    ASSERT_NE(window_id(), 0u);
    xvfb_.reset();
    EXPECT_TRUE(run.ended_within(10)) << "it went on waiting on a dead display";
    const RunResult r = run.finish();
    if (r.status == 0)
        EXPECT_EQ(r.err, "big5vga: the display closed the connection; going on without the window\n");
    else
        EXPECT_EQ(r.err, "big5vga: the display closed the connection\n") << r.status;
}

} // namespace
