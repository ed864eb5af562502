// big5vga-term in its window, on an X server of each test's own (Xvfb),
// driven from outside as a user would: keys with xdotool, the mouse, the
// clipboard with xclip, the picture with ImageMagick's import, the close
// button as a window manager's message. The child (term_child) logs every
// byte that reaches it.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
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

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::eventually;
using testsupport::program_path;
using testsupport::RunOptions;
using testsupport::RunResult;

class TermWindow : public testing::Test {
protected:
    void SetUp() override
    {
        if (!testsupport::Xvfb::installed())
            GTEST_SKIP() << "Xvfb is not installed";
        xvfb_.emplace(work_.path() / "xvfb.log");
        ASSERT_FALSE(xvfb_->display().empty()) << testsupport::read_file(work_.path() / "xvfb.log");
        ASSERT_TRUE(eventually([&] { return testsupport::display_answers(display()); }));
        testsupport::write_font_set(drive_.path());
    }

    const std::string& display() const { return xvfb_->display(); }
    std::string path(const char* name) const { return (work_.path() / name).string(); }

    RunResult tool(const std::string& name, const std::vector<std::string>& args) const
    {
        const std::string found = testsupport::find_tool(name);
        if (found.empty()) {
            ADD_FAILURE() << name << " is not installed";
            return {};
        }
        RunOptions run;
        run.args = args;
        run.env["DISPLAY"] = display();
        run.timeout_seconds = 30;
        return testsupport::run_program(found, run);
    }

    RunOptions term(const std::vector<std::string>& child_args, bool window = true) const
    {
        RunOptions run;
        run.args = {"--", program_path("term_child")};
        run.args.insert(run.args.end(), child_args.begin(), child_args.end());
        run.env["BIG5VGA_DRIVE_C"] = drive_.str();
        run.env["BIG5VGA_VIDEO"] = window ? "window" : "headless";
        run.env["BIG5VGA_SCALE"] = "1";
        run.env["DISPLAY"] = display();
        run.env["WAYLAND_DISPLAY"] = std::nullopt;
        run.env["SDL_VIDEODRIVER"] = std::nullopt;
        return run;
    }

    unsigned long window_id() const
    {
        unsigned long id = 0;
        eventually([&] {
            const RunResult r = tool("xdotool", {"search", "--onlyvisible", "--name", "^big5vga-term"});
            id = r.status == 0 ? std::strtoul(r.out.c_str(), nullptr, 10) : 0;
            return id != 0;
        });
        return id;
    }

    void keys(unsigned long id, const std::vector<std::string>& names) const
    {
        ASSERT_EQ(tool("xdotool", {"windowfocus", "--sync", std::to_string(id)}).status, 0);
        std::vector<std::string> args = {"key", "--delay", "30"};
        args.insert(args.end(), names.begin(), names.end());
        ASSERT_EQ(tool("xdotool", args).status, 0);
    }

    // The screen that the child's art makes headless, from its snapshot;
    // *screen stays empty when the run fails.
    void headless_art(std::optional<platform::Framebuffer>* screen) const
    {
        RunOptions headless = term({"--art", "--sleep", "0"}, false);
        headless.args.insert(headless.args.begin(), {"--snapshot", path("headless.png")});
        const RunResult h = testsupport::run_program(program_path("big5vga-term"), headless);
        ASSERT_EQ(h.status, 0) << h.err;
        *screen = testsupport::screen_from_png(path("headless.png"));
    }

    // Whether the window, width x height pixels, shows pixel rows 0-463 of
    // the snapshot's screen at the largest whole scale that fits, centred,
    // on black.
    bool shows(unsigned long id, const platform::Framebuffer& screen, std::string* why, int width = 640,
               int height = 480) const
    {
        const std::string grab = path("grab.png");
        fs::remove(grab);
        if (tool("import", {"-window", std::to_string(id), "PNG24:" + grab}).status != 0)
            return false;
        const auto image = testsupport::read_png(grab);
        if (!image || image->width != width || image->height != height) {
            *why = image ? "the window is " + std::to_string(image->width) + "x" + std::to_string(image->height)
                         : "cannot grab the window";
            return false;
        }
        const int scale = std::min(width / 640, height / 480);
        const int left = (width - 640 * scale) / 2;
        const int top = (height - 480 * scale) / 2;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int sx = (x - left) / scale;
                const int sy = (y - top) / scale;
                const bool inside = x >= left && y >= top && sx < 640 && sy < 480;
                if (inside && sy >= 464)
                    continue; // the status line
                const auto expected = testsupport::vga_rgb(inside ? screen.at(sx, sy) & 15 : 0);
                if (image->rgb[static_cast<std::size_t>(y * width + x)] != expected) {
                    *why = "pixel " + std::to_string(x) + "," + std::to_string(y) + " differs";
                    return false;
                }
            }
        }
        return true;
    }

    // The window's status line, pixel rows 464-479, as RGB; empty when it
    // cannot be grabbed.
    std::vector<std::array<std::uint8_t, 3>> status_line(unsigned long id) const
    {
        const std::string grab = path("status.png");
        fs::remove(grab);
        if (tool("import", {"-window", std::to_string(id), "PNG24:" + grab}).status != 0)
            return {};
        const auto image = testsupport::read_png(grab);
        if (!image || image->width != 640 || image->height != 480)
            return {};
        return {image->rgb.begin() + 464 * 640, image->rgb.end()};
    }

    bool logged(const std::string& log, const std::string& bytes) const
    {
        return eventually([&] { return testsupport::read_file(log) == bytes; }, 10s);
    }

    testsupport::TempDir work_;
    testsupport::TempDir drive_;
    std::optional<testsupport::Xvfb> xvfb_;
};

// What each key of the table sends, as xdotool names the keys.
struct KeyCase {
    const char* key;
    const char* bytes;
};

const KeyCase normal_keys[] = {
    {"Return", "\r"}, {"BackSpace", "\x7f"}, {"Tab", "\t"}, {"shift+Tab", "\x1b[Z"}, {"Escape", "\x1b"},
    {"Up", "\x1b[A"}, {"Down", "\x1b[B"}, {"Right", "\x1b[C"}, {"Left", "\x1b[D"}, {"Home", "\x1b[1~"},
    {"Insert", "\x1b[2~"}, {"Delete", "\x1b[3~"}, {"End", "\x1b[4~"}, {"Prior", "\x1b[5~"}, {"Next", "\x1b[6~"},
    {"F1", "\x1bOP"}, {"F2", "\x1bOQ"}, {"F3", "\x1bOR"}, {"F4", "\x1bOS"}, {"F5", "\x1b[15~"},
    {"F6", "\x1b[17~"}, {"F7", "\x1b[18~"}, {"F8", "\x1b[19~"}, {"F9", "\x1b[20~"}, {"F10", "\x1b[21~"},
    {"F11", "\x1b[23~"}, {"F12", "\x1b[24~"}, {"alt+x", "\x1bx"}, {"alt+shift+x", "\x1bX"},
    {"alt+shift+1", "\x1b!"}, {"alt+Up", "\x1b\x1b[A"}, {"ctrl+a", "\x01"},
    {"ctrl+c", "\x03"}, {"ctrl+z", "\x1a"}, {"a", "a"}, {"shift+a", "A"}, {"5", "5"},
    {"U4E2D", "\xa4\xa4"}, // typed text, from a key of 中, in Big5
};

const KeyCase application_keys[] = {
    {"Up", "\x1bOA"}, {"Down", "\x1bOB"}, {"Right", "\x1bOC"}, {"Left", "\x1bOD"}, {"Home", "\x1b[1~"},
};

TEST_F(TermWindow, ShowsTheHeadlessPictureAndSendsEveryKeyOfTheTable)
{
    // The headless picture of the same child first.
    std::optional<platform::Framebuffer> screen;
    headless_art(&screen);
    ASSERT_TRUE(screen);

    // Keys of 中 and Thai ko kai (which Big5-UAO lacks), bound before the window reads the keyboard's map.
    ASSERT_TRUE(testsupport::bind_keysym(display(), "U4E2D"));
    ASSERT_TRUE(testsupport::bind_keysym(display(), "U0E01"));
    const std::string log = path("log");
    // Forty lines before the art, which scroll off the top.
    std::string lines;
    for (int i = 0; i < 40; ++i)
        lines += "line " + std::to_string(i) + "\\r\\n";
    testsupport::Spawned run(program_path("big5vga-term"),
                             term({"--print", lines, "--art", "--raw", "--log", log, "--ready", path("ready"),
                                   "--app-after", "m", "--until", "q", "--status", "5"}));
    ASSERT_TRUE(eventually([&] { return fs::exists(path("ready")); }));
    const unsigned long id = window_id();
    ASSERT_NE(id, 0u);
    std::string why;
    EXPECT_TRUE(eventually([&] { return shows(id, *screen, &why); }, 10s)) << why;

    // Shift+PgUp shows what scrolled off; the next key only brings the
    // live screen back, and is not sent.
    keys(id, {"shift+Prior"});
    EXPECT_TRUE(eventually([&] { return !shows(id, *screen, &why); }, 5s));
    keys(id, {"z"});
    EXPECT_TRUE(eventually([&] { return shows(id, *screen, &why); }, 5s)) << why;

    std::string expected;
    std::vector<std::string> names;
    for (const KeyCase& k : normal_keys) {
        names.push_back(k.key);
        expected += k.bytes;
    }
    keys(id, names);
    EXPECT_TRUE(logged(log, expected)) << testing::PrintToString(testsupport::read_file(log));

    // The child turns the application cursor mode on when it reads m.
    keys(id, {"m"});
    expected += "m";
    ASSERT_TRUE(logged(log, expected));
    std::this_thread::sleep_for(300ms);
    names.clear();
    for (const KeyCase& k : application_keys) {
        names.push_back(k.key);
        expected += k.bytes;
    }
    keys(id, names);
    EXPECT_TRUE(logged(log, expected)) << testing::PrintToString(testsupport::read_file(log));

    // A character Big5 lacks is not sent; the status line says so.
    const auto before = status_line(id);
    ASSERT_FALSE(before.empty());
    keys(id, {"U0E01"});
    EXPECT_TRUE(eventually([&] { return status_line(id) != before; }, 5s));
    EXPECT_EQ(testsupport::read_file(log), expected);

    // A key held down repeats.
    ASSERT_EQ(tool("xdotool", {"keydown", "b"}).status, 0);
    std::this_thread::sleep_for(1s);
    ASSERT_EQ(tool("xdotool", {"keyup", "b"}).status, 0);
    EXPECT_TRUE(eventually([&] { return testsupport::read_file(log).starts_with(expected + "bbb"); }, 5s));
    const std::string repeated = testsupport::read_file(log).substr(expected.size());
    EXPECT_EQ(repeated.find_first_not_of('b'), std::string::npos) << testing::PrintToString(repeated);

    // The child ends by itself: the terminal waits for a key, then ends
    // with the child's status.
    keys(id, {"q"});
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(run.ended_within(0.5));
    keys(id, {"space"});
    ASSERT_TRUE(run.ended_within(10));
    const RunResult r = run.finish();
    EXPECT_EQ(r.status, 5) << r.err;
}

// ED 3 leaves nothing to page back to: Shift+PgUp shows no line from
// before it, so the next key is not taken to bring the live screen back
// and goes to the command.
TEST_F(TermWindow, EraseSavedLinesLeavesNothingToPageBackTo)
{
    std::optional<platform::Framebuffer> screen;
    headless_art(&screen);
    ASSERT_TRUE(screen);
    const std::string log = path("log");
    std::string lines;
    for (int i = 0; i < 40; ++i)
        lines += "secret " + std::to_string(i) + "\\r\\n";
    testsupport::Spawned run(program_path("big5vga-term"), term({"--print", lines + "\\e[3J", "--art", "--raw", "--log",
                                                                 log, "--ready", path("ready"), "--until", "q"}));
    ASSERT_TRUE(eventually([&] { return fs::exists(path("ready")); }));
    const unsigned long id = window_id();
    ASSERT_NE(id, 0u);
    std::string why;
    EXPECT_TRUE(eventually([&] { return shows(id, *screen, &why); }, 10s)) << why;
    keys(id, {"shift+Prior", "z", "q"});
    EXPECT_TRUE(logged(log, "zq")) << testing::PrintToString(testsupport::read_file(log));
    EXPECT_TRUE(shows(id, *screen, &why)) << why;
    keys(id, {"space"});
    ASSERT_TRUE(run.ended_within(10));
    EXPECT_EQ(run.finish().status, 0);
}

TEST_F(TermWindow, CopiesAndPastesBig5AndCostsNothingWhileStillAndHangsUpOnClose)
{
    const std::string log = path("log");
    testsupport::Spawned run(
        program_path("big5vga-term"),
        term({"--art", "--print", "\\e[?2004h\\e[20;1H\\e[5mblink\\e[m\\e[?25h", "--raw", "--log", log, "--ready",
              path("ready")}));
    ASSERT_TRUE(eventually([&] { return fs::exists(path("ready")); }));
    const unsigned long id = window_id();
    ASSERT_NE(id, 0u);
    const std::string window = std::to_string(id);

    // A blinking word and a blinking cursor: at most 3% of a core.
    std::this_thread::sleep_for(500ms);
    const long before = testsupport::cpu_ticks(run.pid());
    std::this_thread::sleep_for(3s);
    EXPECT_LE(testsupport::cpu_ticks(run.pid()) - before, 9);

    // Row 1 holds 中文 in columns 2-5; the drag begins on the second half
    // of 中 and ends on the first half of 文.
    ASSERT_EQ(tool("xdotool", {"mousemove", "--window", window, "27", "24", "mousedown", "1", "mousemove", "--window",
                               window, "33", "24", "mousemove", "--window", window, "36", "24", "mouseup", "1"})
                  .status,
              0);
    const auto selection = [&](const char* which) {
        return tool("xclip", {"-o", "-selection", which}).out;
    };
    EXPECT_TRUE(eventually([&] { return selection("clipboard") == "\xe4\xb8\xad\xe6\x96\x87"; }, 5s))
        << selection("clipboard");
    EXPECT_EQ(selection("primary"), "\xe4\xb8\xad\xe6\x96\x87");

    // Shift+Insert: the clipboard, bracketed, in Big5, ko kai left out, and no
    // ESC of its own to end the bracket early.
    ASSERT_EQ(tool("sh", {"-c", "printf '\xe6\x96\x87\xe0\xb8\x81\\033[201~x\\n' | xclip -i -selection clipboard "
                                ">/dev/null 2>&1"})
                  .status,
              0);
    keys(id, {"shift+Insert"});
    std::string expected = "\x1b[200~\xa4\xe5[201~x\r\x1b[201~";
    EXPECT_TRUE(logged(log, expected)) << testing::PrintToString(testsupport::read_file(log));
    // The middle button: the primary selection.
    ASSERT_EQ(tool("xdotool", {"mousemove", "--window", window, "300", "300", "click", "2"}).status, 0);
    expected += "\x1b[200~\xa4\xa4\xa4\xe5\x1b[201~";
    EXPECT_TRUE(logged(log, expected)) << testing::PrintToString(testsupport::read_file(log));

    // The close button hangs the child up, and its end is the status.
    ASSERT_TRUE(testsupport::ask_window_to_close(display(), id));
    ASSERT_TRUE(run.ended_within(10));
    const RunResult r = run.finish();
    EXPECT_EQ(r.status, 128 + 1) << r.err;
}

// With no window manager nothing honours a request for full screen:
// Alt+Enter sizes the window itself to the usable desktop (all of Xvfb's),
// the picture whole and centred at the largest scale that fits, and
// Alt+Enter again puts it back where it was; neither reaches the child.
// The window never asks to be smaller than the picture at scale 1.
TEST_F(TermWindow, AltEnterWithNoWindowManagerFillsTheDesktopWithTheWholePicture)
{
    std::optional<platform::Framebuffer> screen;
    headless_art(&screen);
    ASSERT_TRUE(screen);

    const std::string log = path("log");
    testsupport::Spawned run(program_path("big5vga-term"),
                             term({"--art", "--raw", "--log", log, "--ready", path("ready")}));
    ASSERT_TRUE(eventually([&] { return fs::exists(path("ready")); }));
    const unsigned long id = window_id();
    ASSERT_NE(id, 0u);
    std::string why;
    ASSERT_TRUE(eventually([&] { return shows(id, *screen, &why); }, 10s)) << why;
    testsupport::WindowPlace before;
    ASSERT_TRUE(testsupport::window_place(display(), id, &before));
    EXPECT_EQ(before.min_width, 640);
    EXPECT_EQ(before.min_height, 480);

    struct Step {
        const char* name;
        int x, y, width, height;
    };
    for (const Step step : {Step{"full screen", 0, 0, testsupport::Xvfb::width, testsupport::Xvfb::height},
                            Step{"back", before.x, before.y, 640, 480}}) {
        SCOPED_TRACE(step.name);
        keys(id, {"alt+Return"});
        testsupport::WindowPlace now;
        EXPECT_TRUE(testsupport::window_comes_to(display(), id, step.x, step.y, step.width, step.height, &now))
            << "the window is " << now.width << "x" << now.height << " at " << now.x << "," << now.y;
        EXPECT_TRUE(eventually([&] { return shows(id, *screen, &why, step.width, step.height); }, 15s)) << why;
    }
    EXPECT_EQ(testsupport::read_file(log), "") << "Alt+Enter is no key";

    ASSERT_TRUE(testsupport::ask_window_to_close(display(), id));
    ASSERT_TRUE(run.ended_within(10));
    const RunResult r = run.finish();
    EXPECT_EQ(r.status, 128 + 1) << r.err;
    EXPECT_EQ(r.err, "");
}

// With no window manager, xdotool windowclose destroys the window itself:
// a close as with the close button (the child hung up, its status), with
// no word of Xlib's about the requests that then fail.
TEST_F(TermWindow, AWindowDestroyedFromOutsideIsAClose)
{
    testsupport::Spawned run(program_path("big5vga-term"),
                             term({"--art", "--ready", path("ready"), "--sleep", "60000"}));
    ASSERT_TRUE(eventually([&] { return fs::exists(path("ready")); }));
    const unsigned long id = window_id();
    ASSERT_NE(id, 0u);
    ASSERT_EQ(tool("xdotool", {"windowclose", std::to_string(id)}).status, 0);
    ASSERT_TRUE(run.ended_within(10));
    const RunResult r = run.finish();
    EXPECT_EQ(r.status, 128 + 1) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
}

TEST_F(TermWindow, ADisplayThatEndsHangsTheChildUp)
{
    testsupport::Spawned run(program_path("big5vga-term"),
                             term({"--art", "--ready", path("ready"), "--sleep", "60000"}));
    ASSERT_TRUE(eventually([&] { return fs::exists(path("ready")); }));
    ASSERT_NE(window_id(), 0u);
    xvfb_.reset();
    ASSERT_TRUE(run.ended_within(10));
    const RunResult r = run.finish();
    EXPECT_EQ(r.status, 128 + 1) << r.err;
    EXPECT_NE(r.err.find("the display closed the connection"), std::string::npos) << r.err;
}

} // namespace
