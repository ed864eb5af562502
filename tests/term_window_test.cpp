// big5vga-term in its window, on an X server of each test's own (Xvfb),
// driven from outside as a user would: keys with xdotool, the mouse, the
// clipboard with xclip, the picture with ImageMagick's import, the close
// button as a window manager's message. The child (term_child) logs every
// byte that reaches it.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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

    // Waits for the file --ready names, then for the window: its id, or 0,
    // with the failure recorded, when either does not come.
    unsigned long ready_window() const
    {
        if (!eventually([&] { return fs::exists(path("ready")); })) {
            ADD_FAILURE() << "the program never wrote " << path("ready");
            return 0;
        }
        return window_id();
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

    // xdotool's words for the mouse, in the window: "at" row column moves
    // to the middle of that cell.
    void mouse(unsigned long id, const std::vector<std::string>& words) const
    {
        ASSERT_EQ(tool("xdotool", {"windowfocus", "--sync", std::to_string(id)}).status, 0);
        std::vector<std::string> args;
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (words[i] == "at" && i + 2 < words.size()) {
                const int row = std::stoi(words[i + 1]);
                const int column = std::stoi(words[i + 2]);
                args.insert(args.end(), {"mousemove", "--sync", "--window", std::to_string(id),
                                         std::to_string(column * 8 + 4), std::to_string(row * 16 + 8)});
                i += 2;
            } else {
                args.push_back(words[i]);
            }
        }
        ASSERT_EQ(tool("xdotool", args).status, 0);
    }

    std::string selection(const char* which) const { return tool("xclip", {"-o", "-selection", which}).out; }

    // Puts bytes on the clipboard through xclip, which serves them until
    // another owner takes it.
    void set_clipboard(const std::string& bytes) const
    {
        const std::string file = path("clip");
        {
            std::ofstream out(file, std::ios::binary);
            out << bytes;
        }
        ASSERT_EQ(tool("sh", {"-c", "xclip -i -selection clipboard <'" + file + "' >/dev/null 2>&1"}).status, 0);
    }

    std::string window_name(unsigned long id) const
    {
        std::string name = tool("xdotool", {"getwindowname", std::to_string(id)}).out;
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        return name;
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
    const unsigned long id = ready_window();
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

// A note on the status line stays three seconds though a key that would
// clear it comes at once, and then goes.
TEST_F(TermWindow, ANoteStaysThreeSecondsThoughAKeyComes)
{
    ASSERT_TRUE(testsupport::bind_keysym(display(), "U0E01"));
    const std::string log = path("log");
    // CP437, whose child gets no note of a locale at its start.
    RunOptions options = term({"--raw", "--log", log, "--ready", path("ready"), "--until", "q"});
    options.args.insert(options.args.begin(), {"--encoding", "cp437"});
    testsupport::Spawned run(program_path("big5vga-term"), options);
    const unsigned long id = ready_window();
    ASSERT_NE(id, 0u);
    const auto before = status_line(id);
    ASSERT_FALSE(before.empty());
    const auto pressed = std::chrono::steady_clock::now();
    keys(id, {"U0E01", "a"});
    ASSERT_TRUE(logged(log, "a"));
    EXPECT_TRUE(eventually([&] { return status_line(id) != before; }, 5s)) << "CP437 lacks it: a note";
    const auto shown = status_line(id);
    // Only when the machine let the test look in time: the note is still
    // there two seconds after the key, and gone a little after three.
    if (std::chrono::steady_clock::now() - pressed < 2s) {
        EXPECT_NE(shown, before) << "the key after it took the note away";
    }
    EXPECT_TRUE(eventually([&] { return status_line(id) == before; }, 8s)) << "the note stayed";
    EXPECT_GE(std::chrono::steady_clock::now() - pressed, 3s);
    keys(id, {"q"});
    keys(id, {"space"});
    ASSERT_TRUE(run.ended_within(10));
    EXPECT_EQ(run.finish().status, 0);
}

// Enter after the command's end runs it again in a fresh pty on the same
// screen: the modes the first run set are reset (the application cursor
// keys, the bracketed paste, the alternate screen) and its text stays; any
// other key then ends with the last run's status.
TEST_F(TermWindow, EnterRunsTheCommandAgainOnTheSameScreen)
{
    const std::string log = path("log");
    const std::string first = path("first");
    const std::string script =
        "if [ -e " + first + " ]; then exec " + program_path("term_child") + " --raw --log " + log + " --ready " +
        path("ready") +
        " --until q --status 2; fi; printf 'first run'; printf '\\033[?1h\\033[?2004h\\033[?1049hALT'; touch " + first +
        "; exit 3";
    RunOptions options = term({});
    options.args = {"--snapshot", path("last.png"), "--", "sh", "-c", script};
    testsupport::Spawned run(program_path("big5vga-term"), options);
    ASSERT_TRUE(eventually([&] { return fs::exists(first); }));
    const unsigned long id = window_id();
    ASSERT_NE(id, 0u);
    std::this_thread::sleep_for(500ms); // the terminal sees the end
    EXPECT_FALSE(run.ended_within(0.2)) << "it waits for a key";

    keys(id, {"Return"});
    ASSERT_TRUE(eventually([&] { return fs::exists(path("ready")); })) << "not run again";
    ASSERT_EQ(tool("sh", {"-c", "printf x | xclip -i -selection clipboard >/dev/null 2>&1"}).status, 0);
    keys(id, {"Up", "shift+Insert"});
    EXPECT_TRUE(logged(log, "\x1b[Ax")) << testing::PrintToString(testsupport::read_file(log));

    keys(id, {"q"});
    std::this_thread::sleep_for(500ms);
    keys(id, {"x"});
    ASSERT_TRUE(run.ended_within(10));
    const RunResult r = run.finish();
    EXPECT_EQ(r.status, 2) << r.err;
    // The last run's screen: the first run's text at the top, on the main
    // screen, and the alternate one's gone.
    const auto last = testsupport::screen_from_png(path("last.png"));
    ASSERT_TRUE(last);
    const auto ink = [&](int column) {
        int lit = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = column * 8; x < column * 8 + 8; ++x)
                lit += last->at(x, y) != 0;
        return lit;
    };
    EXPECT_GT(ink(0), 0) << "f of the first run";
    EXPECT_GT(ink(8), 0) << "n of run, where the alternate screen had nothing";
}

// --dbcs-keys: on the row 中中 with the cursor on the second character's
// first half, Backspace and Left go twice over the first, Delete and Right
// twice over the second; other keys once.
TEST_F(TermWindow, DoubleByteKeysGoTwice)
{
    const std::string log = path("log");
    RunOptions options = term(
        {"--print", "\\xa4\\xa4\\xa4\\xa4\\e[1;3H", "--raw", "--log", log, "--ready", path("ready"), "--until", "q"});
    options.args.insert(options.args.begin(), "--dbcs-keys");
    testsupport::Spawned run(program_path("big5vga-term"), options);
    const unsigned long id = ready_window();
    ASSERT_NE(id, 0u);
    std::this_thread::sleep_for(300ms);
    keys(id, {"BackSpace", "Left", "Delete", "Right", "Up", "a"});
    EXPECT_TRUE(logged(log, "\x7f\x7f\x1b[D\x1b[D\x1b[3~\x1b[3~\x1b[C\x1b[C\x1b[Aa"))
        << testing::PrintToString(testsupport::read_file(log));
    keys(id, {"q"});
    keys(id, {"space"});
    ASSERT_TRUE(run.ended_within(10));
    EXPECT_EQ(run.finish().status, 0);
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
    const unsigned long id = ready_window();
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
    const unsigned long id = ready_window();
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
    std::string expected = "\x1b[200~\xa4\xe5x\r\x1b[201~";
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
    const unsigned long id = ready_window();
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
    const unsigned long id = ready_window();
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
    ASSERT_NE(ready_window(), 0u);
    xvfb_.reset();
    ASSERT_TRUE(run.ended_within(10));
    const RunResult r = run.finish();
    EXPECT_EQ(r.status, 128 + 1) << r.err;
    EXPECT_NE(r.err.find("the display closed the connection"), std::string::npos) << r.err;
}

// The mouse reports a command asks for, as xterm writes them: the cell
// under the pointer from 1, Ctrl as 16, the wheel as 64 and 65, motion
// once a cell; Shift keeps
// the mouse for the terminal's own selection. With no mode on, the wheel
// on the alternate screen is three arrow presses a notch.
TEST_F(TermWindow, MouseReportsGoToTheCommandThatAsksForThem)
{
    struct Case {
        const char* what;
        const char* modes;
        std::vector<std::string> actions;
        std::string sent;
    };
    const Case cases[] = {
        {"1002 in SGR: a Ctrl+click, the wheel, a drag",
         "\\e[?1002h\\e[?1006h",
         {"keydown",
          "ctrl",
          "at",
          "2",
          "5",
          "click",
          "1",
          "keyup",
          "ctrl",
          "click",
          "4",
          "mousedown",
          "1",
          "at",
          "2",
          "7",
          "mousemove_relative",
          "--sync",
          "2",
          "1",
          "mouseup",
          "1",
          "keydown",
          "shift",
          "click",
          "1",
          "keyup",
          "shift"},
         "\x1b[<16;6;3M\x1b[<16;6;3m\x1b[<64;6;3M\x1b[<0;6;3M\x1b[<32;8;3M\x1b[<0;8;3m"},
        {"1000 in the default form: the middle button, the wheel toward the user",
         "\\e[?1000h",
         {"at", "0", "0", "click", "2", "click", "5"},
         "\x1b[M!!!\x1b[M#!!\x1b[Ma!!"},
        {"no mode, the alternate screen in the application cursor mode: the wheel",
         "\\e[?1049h\\e[?1h",
         {"at", "3", "3", "click", "4", "click", "5"},
         "\x1bOA\x1bOA\x1bOA\x1bOB\x1bOB\x1bOB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string log = path("log");
        fs::remove(log);
        fs::remove(path("ready"));
        testsupport::Spawned run(program_path("big5vga-term"),
                                 term({"--print", c.modes, "--raw", "--log", log, "--ready", path("ready")}));
        const unsigned long id = ready_window();
        ASSERT_NE(id, 0u);
        std::this_thread::sleep_for(300ms);
        mouse(id, c.actions);
        EXPECT_TRUE(logged(log, c.sent)) << testing::PrintToString(testsupport::read_file(log));
        ASSERT_TRUE(testsupport::ask_window_to_close(display(), id));
        ASSERT_TRUE(run.ended_within(10));
        run.finish();
        // The next run's window is looked for by name: this one must be gone.
        ASSERT_TRUE(eventually(
            [&] {
                return tool("xdotool", {"search", "--onlyvisible", "--name", "^big5vga-term"}).status != 0;
            },
            10s));
    }
}

// With no mouse mode on the main screen, the wheel scrolls through what
// scrolled off, three lines a notch, and sends nothing.
TEST_F(TermWindow, TheWheelScrollsBackOnTheMainScreen)
{
    std::optional<platform::Framebuffer> screen;
    headless_art(&screen);
    ASSERT_TRUE(screen);
    const std::string log = path("log");
    std::string lines;
    for (int i = 0; i < 40; ++i)
        lines += "line " + std::to_string(i) + "\\r\\n";
    testsupport::Spawned run(program_path("big5vga-term"),
                             term({"--print", lines, "--art", "--raw", "--log", log, "--ready", path("ready")}));
    const unsigned long id = ready_window();
    ASSERT_NE(id, 0u);
    std::string why;
    ASSERT_TRUE(eventually([&] { return shows(id, *screen, &why); }, 10s)) << why;
    mouse(id, {"at", "5", "5", "click", "4"});
    EXPECT_TRUE(eventually([&] { return !shows(id, *screen, &why); }, 5s));
    mouse(id, {"click", "5"});
    EXPECT_TRUE(eventually([&] { return shows(id, *screen, &why); }, 5s)) << why;
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(testsupport::read_file(log), "") << "the wheel sends nothing here";
    ASSERT_TRUE(testsupport::ask_window_to_close(display(), id));
    ASSERT_TRUE(run.ended_within(10));
    run.finish();
}

// Ctrl+drag copies colour text; Ctrl+Shift+Insert pastes it back with each
// ESC as Ctrl+U (or --escape-key), Shift+Insert as plain text.
TEST_F(TermWindow, ColourTextIsCopiedAndPastedForABbsEditor)
{
    const std::string log = path("log");
    RunOptions run_options =
        term({"--print", "\\e[1;33;44mAB\\e[0;31mC\\e[m d", "--raw", "--log", log, "--ready", path("ready")});
    run_options.args.insert(run_options.args.begin(), {"--escape-key", "^X"});
    testsupport::Spawned run(program_path("big5vga-term"), run_options);
    const unsigned long id = ready_window();
    ASSERT_NE(id, 0u);
    std::this_thread::sleep_for(300ms);

    mouse(id, {"keydown", "ctrl", "at", "0", "0", "mousedown", "1", "at", "0", "1", "at", "0", "3", "mouseup", "1",
               "keyup", "ctrl"});
    const std::string colour = "\x1b[m\x1b[1;33;44mAB\x1b[0;31mC\x1b[m";
    EXPECT_TRUE(eventually([&] { return selection("clipboard") == colour; }, 5s))
        << testing::PrintToString(selection("clipboard"));
    EXPECT_EQ(selection("primary"), colour);

    keys(id, {"ctrl+shift+Insert"});
    std::string expected = "\x18[m\x18[1;33;44mAB\x18[0;31mC\x18[m";
    EXPECT_TRUE(logged(log, expected)) << testing::PrintToString(testsupport::read_file(log));
    keys(id, {"shift+Insert"});
    expected += "ABC";
    EXPECT_TRUE(logged(log, expected)) << testing::PrintToString(testsupport::read_file(log));
    // A plain drag copies the text alone.
    mouse(id, {"at", "0", "0", "mousedown", "1", "at", "0", "3", "mouseup", "1"});
    EXPECT_TRUE(eventually([&] { return selection("clipboard") == "ABC"; }, 5s)) << selection("clipboard");

    ASSERT_TRUE(testsupport::ask_window_to_close(display(), id));
    ASSERT_TRUE(run.ended_within(10));
    run.finish();
}

// --encoding utf-8: a drag copies the characters the command wrote,
// whatever was drawn for them (— narrowed from Big5, a box for the emoji,
// é made of e and a mark); with Ctrl, the same characters in colour text.
TEST_F(TermWindow, AUtf8ScreenCopiesTheCharactersWritten)
{
    const std::string log = path("log");
    RunOptions run_options =
        term({"--print", "\\e[1;33;44ma\\xe2\\x80\\x94\\xe4\\xb8\\xad\\e[0;31m\\xf0\\x9f\\x98\\x80e\\xcc\\x81\\e[m", "--raw",
              "--log", log, "--ready", path("ready")});
    run_options.args.insert(run_options.args.begin(), {"--encoding", "utf-8"});
    testsupport::Spawned run(program_path("big5vga-term"), run_options);
    const unsigned long id = ready_window();
    ASSERT_NE(id, 0u);
    std::this_thread::sleep_for(300ms);

    // Cells: a, —, 中 (2-3), the emoji (4-5), é (6).
    mouse(id, {"at", "0", "0", "mousedown", "1", "at", "0", "3", "at", "0", "6", "mouseup", "1"});
    const std::string text = "a\xe2\x80\x94\xe4\xb8\xad\xf0\x9f\x98\x80" "e\xcc\x81";
    EXPECT_TRUE(eventually([&] { return selection("clipboard") == text; }, 5s))
        << testing::PrintToString(selection("clipboard"));
    mouse(id, {"keydown", "ctrl", "at", "0", "0", "mousedown", "1", "at", "0", "3", "at", "0", "6", "mouseup", "1",
               "keyup", "ctrl"});
    const std::string colour =
        "\x1b[m\x1b[1;33;44ma\xe2\x80\x94\xe4\xb8\xad\x1b[0;31m\xf0\x9f\x98\x80" "e\xcc\x81\x1b[m";
    EXPECT_TRUE(eventually([&] { return selection("clipboard") == colour; }, 5s))
        << testing::PrintToString(selection("clipboard"));

    ASSERT_TRUE(testsupport::ask_window_to_close(display(), id));
    ASSERT_TRUE(run.ended_within(10));
    run.finish();
}

// Ctrl+click on a link runs xdg-open (a stub of the test's own, first on
// PATH) with the link as its one argument, signals neither held nor
// ignored; never for another scheme, and never on a drag.
TEST_F(TermWindow, CtrlClickOpensALinkWithXdgOpen)
{
    const fs::path stubs = work_.path() / "bin";
    fs::create_directories(stubs);
    const std::string opened = path("opened");
    {
        std::ofstream stub(stubs / "xdg-open");
        stub << "#!/bin/sh\n"
             << "{ printf '%s|' \"$#\" \"$@\"; grep -E '^Sig(Blk|Ign)' /proc/$$/status | tr -s '\\t\\n' '  '; echo; } "
                ">>'"
             << opened << "'\n";
    }
    fs::permissions(stubs / "xdg-open", fs::perms::owner_all);
    const std::string log = path("log");
    RunOptions run_options = term({"--print", "see http://example.com/a?b=1, file:///etc/passwd or www.example.org.",
                                   "--raw", "--log", log, "--ready", path("ready")});
    run_options.env["PATH"] = stubs.string() + ":" + std::getenv("PATH");
    testsupport::Spawned run(program_path("big5vga-term"), run_options);
    const unsigned long id = ready_window();
    ASSERT_NE(id, 0u);
    std::this_thread::sleep_for(300ms);

    // Each run the stub recorded: its arguments, and "clean" when it began
    // with no signal held and none of 1-31 ignored (32 and 33 are the C
    // library's own, which no program can set).
    const auto runs = [&] {
        std::istringstream lines(testsupport::read_file(opened));
        std::string line, all;
        while (std::getline(lines, line)) {
            const std::size_t masks = line.rfind('|');
            unsigned long long held = 1, ignored = 1;
            std::sscanf(line.c_str() + masks + 1, "SigBlk: %llx SigIgn: %llx", &held, &ignored);
            const bool clean = held == 0 && (ignored & 0x7FFFFFFFull) == 0;
            all += line.substr(0, masks + 1) + (clean ? "clean" : line.substr(masks + 1)) + "\n";
        }
        return all;
    };
    mouse(id, {"keydown", "ctrl", "at", "0", "10", "click", "1", "keyup", "ctrl"});
    EXPECT_TRUE(eventually([&] { return runs() == "1|http://example.com/a?b=1|clean\n"; }, 10s)) << runs();
    // file: is no link; a drag over a link copies; a click without Ctrl
    // opens nothing.
    mouse(id, {"keydown", "ctrl", "at", "0",       "35", "click", "1",    "at", "0", "8",  "mousedown", "1",
               "at",      "0",    "12", "mouseup", "1",  "keyup", "ctrl", "at", "0", "50", "click",     "1"});
    mouse(id, {"keydown", "ctrl", "at", "0", "54", "click", "1", "keyup", "ctrl"});
    EXPECT_TRUE(
        eventually([&] { return runs() == "1|http://example.com/a?b=1|clean\n1|http://www.example.org|clean\n"; }, 10s))
        << runs();
    EXPECT_EQ(testsupport::read_file(log), "") << "no click reaches the command";

    ASSERT_TRUE(testsupport::ask_window_to_close(display(), id));
    ASSERT_TRUE(run.ended_within(10));
    const RunResult r = run.finish();
    EXPECT_EQ(r.status, 128 + 1) << r.err;
}

// Without xdg-open on PATH a Ctrl+click on a link says so on the status
// line, and the terminal goes on.
TEST_F(TermWindow, ALinkWithoutXdgOpenIsANote)
{
    const fs::path empty = work_.path() / "empty";
    fs::create_directories(empty);
    const std::string log = path("log");
    RunOptions run_options =
        term({"--print", "see http://example.com/", "--raw", "--log", log, "--ready", path("ready")});
    run_options.env["PATH"] = empty.string();
    testsupport::Spawned run(program_path("big5vga-term"), run_options);
    const unsigned long id = ready_window();
    ASSERT_NE(id, 0u);
    std::this_thread::sleep_for(300ms);
    const auto before = status_line(id);
    ASSERT_FALSE(before.empty());
    mouse(id, {"keydown", "ctrl", "at", "0", "8", "click", "1", "keyup", "ctrl"});
    EXPECT_TRUE(eventually([&] { return status_line(id) != before; }, 5s));
    keys(id, {"x"});
    EXPECT_TRUE(logged(log, "x"));
    ASSERT_TRUE(testsupport::ask_window_to_close(display(), id));
    ASSERT_TRUE(run.ended_within(10));
    const RunResult r = run.finish();
    EXPECT_EQ(r.status, 128 + 1) << r.err;
}

// The title follows OSC 0 and 2 in the encoding, controls left out, and
// goes back to the command's name when the command ends.
TEST_F(TermWindow, TheTitleFollowsTheCommand)
{
    const std::string log = path("log");
    testsupport::Spawned run(program_path("big5vga-term"),
                             term({"--print", "\\e]2;BBS \\xa4\\xa4\\x07", "--raw", "--log", log, "--ready",
                                   path("ready"), "--until", "q"}));
    ASSERT_TRUE(eventually([&] { return fs::exists(path("ready")); }));
    // Found by its process: its name is the command's already.
    unsigned long id = 0;
    eventually([&] {
        const RunResult r = tool("xdotool", {"search", "--onlyvisible", "--pid", std::to_string(run.pid())});
        id = r.status == 0 ? std::strtoul(r.out.c_str(), nullptr, 10) : 0;
        return id != 0;
    });
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(eventually([&] { return window_name(id) == "BBS \xe4\xb8\xad"; }, 5s)) << window_name(id);
    keys(id, {"q"});
    EXPECT_TRUE(eventually([&] { return window_name(id) == "big5vga-term: " + program_path("term_child"); }, 5s))
        << window_name(id);
    keys(id, {"space"});
    ASSERT_TRUE(run.ended_within(10));
    run.finish();
}

// A paste larger than SDL takes (the owner sends it in pieces, INCR)
// arrives whole; one past 16 MiB is not sent, and the status line says so.
TEST_F(TermWindow, ALargePasteArrivesWholeAndOnePastTheLimitIsRefused)
{
    const std::string log = path("log");
    testsupport::Spawned run(program_path("big5vga-term"), term({"--raw", "--log", log, "--ready", path("ready")}));
    const unsigned long id = ready_window();
    ASSERT_NE(id, 0u);

    std::string text;
    for (int i = 0; text.size() < 3'000'000; ++i)
        text += "line " + std::to_string(i) + " of a large paste\n";
    set_clipboard(text);
    keys(id, {"shift+Insert"});
    std::string expected = text;
    std::replace(expected.begin(), expected.end(), '\n', '\r');
    EXPECT_TRUE(eventually([&] { return fs::file_size(log) >= expected.size(); }, 30s)) << fs::file_size(log);
    EXPECT_TRUE(testsupport::read_file(log) == expected) << "the paste differs";

    const auto before = status_line(id);
    set_clipboard(std::string(17 << 20, 'x'));
    keys(id, {"shift+Insert"});
    EXPECT_TRUE(eventually([&] { return status_line(id) != before; }, 20s));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(fs::file_size(log), expected.size()) << "nothing of the refused paste is sent";

    ASSERT_TRUE(testsupport::ask_window_to_close(display(), id));
    ASSERT_TRUE(run.ended_within(10));
    run.finish();
}

} // namespace
