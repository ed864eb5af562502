// big5vga-term run headless, as a user would run it to save a session as
// pictures: the test's own child (term_child) in its pty, the screen saved
// as PNG and held against the engine's own picture of the same bytes, what
// reaches the child, the statuses, and what it costs.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ansi/painter.hpp"
#include "ansi/screen.hpp"
#include "font/fontfiles.hpp"
#include "platform/screen/framebuffer.hpp"
#include "tests/support/drivec.hpp"
#include "tests/support/fontfixture.hpp"
#include "tests/support/pngread.hpp"
#include "tests/support/program.hpp"
#include "tests/support/screencompare.hpp"
#include "tests/support/tempdir.hpp"
#include "tests/term_art.hpp"
#include "tools/term/options.hpp"
#include "tools/term/session.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::program_path;
using testsupport::RunOptions;
using testsupport::RunResult;

class TermProgram : public testing::Test {
protected:
    void SetUp() override { testsupport::write_font_set(drive_.path()); }

    RunOptions options(std::vector<std::string> args, std::string input = "")
    {
        RunOptions run;
        run.args = std::move(args);
        run.input = std::move(input);
        run.env["BIG5VGA_DRIVE_C"] = drive_.str();
        run.env["BIG5VGA_VIDEO"] = "headless";
        return run;
    }

    // big5vga-term running term_child with these arguments.
    std::vector<std::string> child(std::vector<std::string> args) const
    {
        std::vector<std::string> all = {"--snapshot", snapshot(), "--", program_path("term_child")};
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }

    std::string path(const char* name) const { return (work_.path() / name).string(); }
    std::string snapshot() const { return path("screen.png"); }

    // The engine's picture of bytes, rows 0-383, painted here through the
    // same font files; the rest as the snapshot has it, which is checked
    // apart.
    // utf8: the bytes are UTF-8, read by the engine's UTF-8 screen.
    platform::Framebuffer expected(std::string_view bytes, const platform::Framebuffer& actual,
                                   const ansi::Look& look = {}, bool utf8 = false)
    {
        openfont15("c:\\et3\\");
        ansi::Screen screen(80, 24, ansi::LineFeed::terminal);
        screen.set_utf8(utf8);
        screen.feed(bytes);
        platform::framebuffer().pixels.fill(0);
        for (int r = 0; r < 24; ++r)
            ansi::paint_row(screen.row(r), screen.characters(r), r * 16, look);
        closefont15();
        platform::Framebuffer picture = platform::framebuffer();
        std::copy(actual.pixels.begin() + 384 * 640, actual.pixels.end(), picture.pixels.begin() + 384 * 640);
        return picture;
    }

    platform::Framebuffer shot()
    {
        std::string why;
        auto screen = testsupport::screen_from_png(snapshot(), &why);
        if (!screen) {
            ADD_FAILURE() << "no snapshot: " << why;
            return {};
        }
        return *screen;
    }

    // Waits until path exists.
    static bool appears(const std::string& file, std::chrono::milliseconds limit = 20s)
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!fs::exists(file)) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

    // Waits until file holds bytes.
    static bool logged_within(const std::string& file, const std::string& bytes, std::chrono::milliseconds limit)
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (testsupport::read_file(file) != bytes) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

    testsupport::DriveC drive_;
    testsupport::TempDir work_;
};

TEST_F(TermProgram, TheScreenIsTheEnginesPictureOfTheBytesWithTheStatusLineBelow)
{
    const RunResult r = testsupport::run_program(program_path("big5vga-term"), options(child({"--art"})));
    ASSERT_EQ(r.status, 0) << r.err;
    const platform::Framebuffer actual = shot();
    EXPECT_TRUE(testsupport::same_screen(actual, expected(termart::art, actual), "term-art"));
    // Rows 384-463 black; the status line has its grey background.
    for (int y = 384; y < 464; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(actual.at(x, y), 0) << x << "," << y;
    int grey = 0;
    for (int x = 0; x < 640; ++x)
        grey += actual.at(x, 479) == 7;
    EXPECT_GT(grey, 600);
}

// Big5-UAO codes that the eight files lack pair and show from the file of
// our own; without it they are boxes, said once on standard error.
TEST_F(TermProgram, CodesTheEightFilesLackWithoutTheirFileAreBoxesSaidOnce)
{
    const std::vector<std::string> command = {"--snapshot", snapshot(), "--", program_path("term_child"), "--print",
                                              "\\x9d\\xba\\x9d\\xba\\xa4\\xa4\\r\\n\\x83\\xf2"};
    RunResult r = testsupport::run_program(program_path("big5vga-term"), options(command));
    ASSERT_EQ(r.status, 0) << r.err;
    const auto notes = [](const std::string& err) {
        std::size_t n = 0;
        for (std::size_t at = err.find("show as boxes"); at != std::string::npos; at = err.find("show as boxes", at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(notes(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find("big5vga-uao.15"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("big5vga-mkfont"), std::string::npos) << r.err;

    testsupport::write_file(drive_.path() / "et3" / "big5vga-uao.15", std::string(5915 * 30, '\x55'));
    r = testsupport::run_program(program_path("big5vga-term"), options(command));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

TEST_F(TermProgram, Utf8IsReadByTheEnginesUtf8ScreenAndCp437IsItsOwnGlyphs)
{
    // 中, two characters Big5-UAO lacks (an emoji, two cells: a box; Thai
    // ko kai, one: '?'), as the engine's UTF-8 screen shows them, not
    // converted to Big5 first.
    RunResult r = testsupport::run_program(
        program_path("big5vga-term"),
        options({"--encoding", "utf-8", "--snapshot", snapshot(), "--", program_path("term_child"), "--print",
                 "\\e[?25l\\xe4\\xb8\\xad|\\xf0\\x9f\\x98\\x80|\\xe0\\xb8\\x81"}));
    ASSERT_EQ(r.status, 0) << r.err;
    platform::Framebuffer actual = shot();
    EXPECT_TRUE(testsupport::same_screen(
        actual, expected("\x1b[?25l\xe4\xb8\xad|\xf0\x9f\x98\x80|\xe0\xb8\x81", actual, {}, true), "term-utf8"));

    r = testsupport::run_program(program_path("big5vga-term"),
                                 options({"--encoding", "cp437", "--snapshot", snapshot(), "--",
                                          program_path("term_child"), "--print", "\\e[?25l\\xa4\\xa4\\xc4\\xb0"}));
    ASSERT_EQ(r.status, 0) << r.err;
    actual = shot();
    ansi::Look cp437;
    cp437.cp437 = true;
    EXPECT_TRUE(testsupport::same_screen(actual, expected("\x1b[?25l\xa4\xa4\xc4\xb0", actual, cp437), "term-cp437"));
}

TEST_F(TermProgram, TheChildGetsAPtyOfItsOwnWithTheScreenEntry)
{
    const std::string log = path("log");
    const RunResult r = testsupport::run_program(
        program_path("big5vga-term"), options(child({"--env", "--log", log, "--sleep", "0"})));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testsupport::read_file(log), "TERM=screen size=80x24 erase=127 sid=1\n");

    fs::remove(log);
    const RunResult bs = testsupport::run_program(
        program_path("big5vga-term"),
        options({"--backspace", "8", "--", program_path("term_child"), "--env", "--log", log, "--sleep", "0"}));
    ASSERT_EQ(bs.status, 0) << bs.err;
    EXPECT_EQ(testsupport::read_file(log), "TERM=screen size=80x24 erase=8 sid=1\n");
}

TEST_F(TermProgram, TerminfoProgramsDrawThroughTheScreenEntry)
{
    const std::string log = path("log");
    const std::string script = "printf 'x%sx%s' \"$(tput cols)\" \"$(tput lines)\" > " + log +
                               "; printf 'old text'; tput civis; clear; tput cup 5 10; printf Q; tput bold; "
                               "tput setaf 2; printf G; tput sgr0";
    const RunResult r =
        testsupport::run_program(program_path("big5vga-term"), options({"--snapshot", snapshot(), "sh", "-c", script}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testsupport::read_file(log), "x80x24");
    const platform::Framebuffer actual = shot();
    EXPECT_TRUE(testsupport::same_screen(actual, expected("\x1b[?25l\x1b[6;11HQ\x1b[1;32mG", actual), "term-tput"));
}

TEST_F(TermProgram, StandardInputReachesTheChildAsItIsThenEndOfFile)
{
    const std::string log = path("log");
    const std::string ready = path("ready");
    auto run = options(child({"--raw", "--log", log, "--ready", ready, "--until", "\\x04", "--status", "3"}));
    testsupport::Spawned term(program_path("big5vga-term"), run);
    ASSERT_TRUE(appears(ready));
    const std::string typed = "ls -l\r\x1b[A\x7f\xa4\xa4\x03\x1a";
    term.write_input(typed);
    term.close_input();
    const RunResult r = term.finish();
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(testsupport::read_file(log), typed + "\x04");
}

// The end of standard input as a person's Ctrl+D once the command is
// quiet, then again after each quiet second in canonical mode: a line
// without a newline needs two (wc -c of "abc"), and readline, which starts
// after the input came, takes none that came before it.
TEST_F(TermProgram, TheEndOfInputReachesALineEditorAndALineWithoutANewline)
{
    const std::string log = path("log");
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string input;
    } cases[] = {
        {"a child in canonical mode", {"--", program_path("term_child"), "--log", log}, "abc"},
        {"wc -c", {"sh", "-c", "wc -c"}, "abc"},
        {"bash -i", {"bash", "--norc", "--noprofile", "-i"}, "echo hi\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = options(c.args, c.input);
        run.timeout_seconds = 30;
        const RunResult r = testsupport::run_program(program_path("big5vga-term"), run);
        EXPECT_EQ(r.status, 0) << r.err;
    }
    EXPECT_EQ(testsupport::read_file(log), "abc");
}

// A raw-mode program takes 0x04 as a key: it gets the one end-of-file
// character of the input's end and no more.
TEST_F(TermProgram, ARawProgramGetsTheEndOfInputOnce)
{
    const std::string log = path("log");
    testsupport::Spawned term(program_path("big5vga-term"), options(child({"--raw", "--log", log, "--until", "Z"})));
    term.write_input("abc");
    term.close_input();
    EXPECT_TRUE(logged_within(log, "abc\x04", 10s));
    std::this_thread::sleep_for(4500ms); // past three more quiet seconds
    EXPECT_EQ(testsupport::read_file(log), "abc\x04");
    term.send_signal(SIGTERM);
    const RunResult r = term.finish();
    EXPECT_EQ(r.status, 128 + SIGHUP) << r.err;
}

TEST_F(TermProgram, ReportsAreAnswered)
{
    const std::string log = path("log");
    const std::string ready = path("ready");
    testsupport::Spawned term(program_path("big5vga-term"),
                              options(child({"--raw", "--dsr", "--log", log, "--ready", ready, "--until", "\\x04"})));
    ASSERT_TRUE(appears(ready));
    term.close_input();
    const RunResult r = term.finish();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testsupport::read_file(log), "dsr:\x1b[5;10R da:\x1b[?1;2c\n\x04");
}

TEST_F(TermProgram, TheChildsEndGivesTheStatus)
{
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {child({"--sleep", "0", "--status", "7"}), 7},
        {child({"--sleep", "0", "--signal", "15"}), 128 + 15},
        {{"--", path("no-such-program")}, 127},
    };
    for (const Case& c : cases) {
        const RunResult r = testsupport::run_program(program_path("big5vga-term"), options(c.args));
        EXPECT_EQ(r.status, c.status) << c.args.back() << ": " << r.err;
    }
}

// What --help says of the exit statuses is what a run gives: a command
// that cannot be run is 127, as a shell has it.
TEST_F(TermProgram, TheHelpGivesTheStatusesARunGives)
{
    RunResult help = testsupport::run_program(program_path("big5vga-term"), options({"--help"}));
    ASSERT_EQ(help.status, 0);
    std::replace(help.out.begin(), help.out.end(), '\n', ' ');
    EXPECT_NE(help.out.find("127 when it cannot be run;"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("1 when a font file cannot be opened"), std::string::npos) << help.out;
    const RunResult missing =
        testsupport::run_program(program_path("big5vga-term"), options({"--", path("no-such-program")}));
    EXPECT_EQ(missing.status, 127) << missing.err;
}

// A font file that cannot be opened: the stand-in's one line on standard
// error, nothing on standard output (the demo's "Cannot open" is the
// demo's), status 1, and no command started.
TEST_F(TermProgram, AFontFileThatCannotBeOpenedIsOneLine)
{
    const fs::path font = drive_.path() / "et3" / "SPCFONT.15";
    fs::rename(font, drive_.path() / "moved");
    const std::string log = path("log");
    const RunResult r = testsupport::run_program(program_path("big5vga-term"), options(child({"--env", "--log", log})));
    fs::rename(drive_.path() / "moved", font);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "big5vga-term: c:\\et3\\SPCFONT.15 is " + font.string() +
                         " (drive C: is BIG5VGA_DRIVE_C): No such file or directory\n");
    EXPECT_FALSE(fs::exists(log));
}

TEST_F(TermProgram, SignalsHangTheChildUpAndAStubbornOneIsKilled)
{
    struct Case {
        bool ignores_hangup;
        int status;
        std::chrono::milliseconds at_least;
    };
    for (const Case& c : {Case{false, 128 + SIGHUP, 0ms}, Case{true, 128 + SIGKILL, 1900ms}}) {
        const std::string ready = path(c.ignores_hangup ? "ready-stubborn" : "ready");
        std::vector<std::string> args = {"--ready", ready, "--sleep", "60000"};
        if (c.ignores_hangup)
            args.push_back("--ignore-hup");
        testsupport::Spawned term(program_path("big5vga-term"), options(child(args)));
        ASSERT_TRUE(appears(ready));
        const auto sent = std::chrono::steady_clock::now();
        kill(term.pid(), SIGTERM);
        const RunResult r = term.finish();
        const auto took = std::chrono::steady_clock::now() - sent;
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_GE(took, c.at_least);
        EXPECT_LT(took, 20s);
    }
}

// Kilobytes of a /proc/PID/status line, or -1.
long status_kb(pid_t pid, const std::string& field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}


TEST_F(TermProgram, AFloodNeitherHangsNorGrowsItAndAStillScreenCostsNothing)
{
    // The peak memory of a run with nothing to show, then of one with
    // megabytes of random bytes and reports asked for and never read.
    long peak[2] = {0, 0};
    for (int flood = 0; flood < 2; ++flood) {
        const std::string ready = path(flood ? "ready-flood" : "ready");
        std::vector<std::string> args = {"--ready", ready, "--sleep", "1500"};
        if (flood)
            args.insert(args.end(), {"--flood", "4000000", "--ask", "100000"});
        RunOptions run = options(child(args));
        // Under AddressSanitizer freed memory is held back for a while,
        // which would read as growth: none is, here.
        const char* asan = std::getenv("ASAN_OPTIONS");
        run.env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":quarantine_size_mb=0";
        testsupport::Spawned term(program_path("big5vga-term"), run);
        ASSERT_TRUE(appears(ready, 60s));
        std::this_thread::sleep_for(300ms);
        if (!flood) {
            // Nothing moves on a headless screen: no CPU at all.
            const long before = testsupport::cpu_ticks(term.pid());
            std::this_thread::sleep_for(1s);
            EXPECT_LE(testsupport::cpu_ticks(term.pid()) - before, 2);
        }
        peak[flood] = status_kb(term.pid(), "VmHWM");
        const RunResult r = term.finish();
        EXPECT_EQ(r.status, 0) << r.err;
    }
    ASSERT_GT(peak[0], 0);
    EXPECT_LT(peak[1], peak[0] + 16 * 1024) << "peak " << peak[0] << " KiB still, " << peak[1] << " KiB flooded";
}

// DECSCNM: every cell shown as SGR 7 shows it, a reversed one normal; the
// status line and the rows below the screen as they are.
TEST_F(TermProgram, ReverseVideoShowsTheWholeScreenReversed)
{
    const RunResult r =
        testsupport::run_program(program_path("big5vga-term"), options(child({"--print", "\\e[?25l\\e[?5hA\\e[7mB"})));
    ASSERT_EQ(r.status, 0) << r.err;
    const platform::Framebuffer actual = shot();
    EXPECT_TRUE(testsupport::same_screen(
        actual, expected("\x1b[?25l\x1b[47m\x1b[2J\x1b[H\x1b[30;47mA\x1b[37;40mB", actual), "term-reverse-video"));
    for (int x = 0; x < 640; ++x)
        ASSERT_EQ(actual.at(x, 400), 0) << x;
}

TEST_F(TermProgram, StillScreensAreSavedAsSnapshots)
{
    const fs::path shots = work_.path() / "shots";
    auto run = options({"sh", "-c", "tput civis; printf A; sleep 2; printf B; sleep 1"});
    run.env["BIG5VGA_SNAPSHOTS"] = shots.string();
    const RunResult r = testsupport::run_program(program_path("big5vga-term"), run);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(testsupport::file_names(shots), (std::vector<std::string>{"screen-1.png", "screen-2.png"}));
    const auto first = testsupport::screen_from_png((shots / "screen-1.png").string());
    const auto second = testsupport::screen_from_png((shots / "screen-2.png").string());
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(testsupport::same_screen(*first, expected("\x1b[?25lA", *first), "term-still-1"));
    EXPECT_TRUE(testsupport::same_screen(*second, expected("\x1b[?25lAB", *second), "term-still-2"));
}

TEST_F(TermProgram, PlayShowsAFileAtTheBaudRate)
{
    // 1200 bytes at 9600 baud, 10 bits a byte: 1.25 s.
    std::string art = "\x1b[?25l";
    while (art.size() < 1200)
        art += "\x1b[1;31m\xa4\xa4\x1b[0;32m\xa4\xe5 ";
    art.resize(1200);
    testsupport::write_file(path("art.ans"), art + "\n");
    const auto started = std::chrono::steady_clock::now();
    const RunResult r = testsupport::run_program(
        program_path("big5vga-term"),
        options({"--play", path("art.ans"), "--baud", "9600", "--snapshot", snapshot()}));
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_GE(took, 1200ms);
    EXPECT_LT(took, 10s);
    const platform::Framebuffer actual = shot();
    EXPECT_TRUE(testsupport::same_screen(actual, expected(art + "\r\n", actual), "term-play"));
}

// A window of the test's own: it hands over batches of events, one batch
// each time it is asked once the child is ready, as SDL hands over a key
// press with the text it types; then, once done() says so (or after 20 s),
// it asks to close.
class ScriptedWindow final : public platform::EventWindow {
public:
    ScriptedWindow(std::vector<std::vector<platform::WindowEvent>> batches, std::string ready,
                   std::function<bool()> done)
        : batches_(std::move(batches)), ready_(std::move(ready)), done_(std::move(done)),
          give_up_(std::chrono::steady_clock::now() + 20s)
    {
    }

    void show(const platform::Framebuffer&, int, int) override {}
    void take_events(std::vector<platform::WindowEvent>& events) override
    {
        if (!fs::exists(ready_))
            return;
        if (next_ < batches_.size()) {
            events.insert(events.end(), batches_[next_].begin(), batches_[next_].end());
            ++next_;
        } else if (done_() || std::chrono::steady_clock::now() > give_up_) {
            platform::WindowEvent close;
            close.kind = platform::WindowEvent::Kind::close;
            events.push_back(close);
        }
    }
    int wait_fd() const override { return -1; }
    int wait_ms() const override { return 20; }
    void set_typing_place(int, int, int, int) override {}
    void abandon() override {}
    void set_clipboard(std::string_view text) override { clipboard_ = text; }
    void set_primary(std::string_view) override {}
    std::string clipboard() override { return clipboard_; }
    std::string primary() override { return ""; }
    platform::SelectionText clipboard_text(std::size_t) override
    {
        platform::SelectionText got;
        got.text = clipboard_;
        return got;
    }
    platform::SelectionText primary_text(std::size_t) override { return {}; }
    void set_title(std::string_view text) override { titles.emplace_back(text); }

    std::vector<std::string> titles; // every title set, in order

private:
    std::vector<std::vector<platform::WindowEvent>> batches_;
    std::string ready_;
    std::function<bool()> done_;
    std::chrono::steady_clock::time_point give_up_;
    std::size_t next_ = 0;
    std::string clipboard_ = "p\xe4\xb8\xad\n";
};

platform::WindowEvent pressed(platform::WindowKey key, unsigned modifiers = 0, char32_t character = 0)
{
    platform::WindowEvent event;
    event.kind = platform::WindowEvent::Kind::key;
    event.key = key;
    event.modifiers = modifiers;
    event.character = character;
    return event;
}

platform::WindowEvent typed(const char* text)
{
    platform::WindowEvent event;
    event.kind = platform::WindowEvent::Kind::text;
    event.text = text;
    return event;
}

TEST_F(TermProgram, KeysAndTheTextTheyTypeMakeTheBytesInOrder)
{
    using platform::WindowKey;
    const std::string log = path("log");
    const std::string ready = path("ready");
    // Each batch and what it sends.
    const std::vector<std::pair<std::vector<platform::WindowEvent>, std::string>> steps = {
        {{pressed(WindowKey::a, 0, 'a'), typed("a")}, "a"},
        {{pressed(WindowKey::left), typed("\xe4\xb8\xad")}, "\x1b[D\xa4\xa4"},
        {{pressed(WindowKey::right)}, "\x1b[C"},
        {{typed("z")}, "z"},
        {{pressed(WindowKey::other, platform::key_alt | platform::key_shift, '1'), typed("!")}, "\x1b!"},
        {{pressed(WindowKey::b, platform::key_alt, 'b')}, "\x1b" "b"},
        {{pressed(WindowKey::c, platform::key_ctrl, 'c'), typed("c")}, "\x03"},
        {{typed("\xe0\xb8\x81x")}, "x"}, // ko kai: Big5-UAO lacks it
        {{pressed(WindowKey::insert, platform::key_shift)}, "p\xa4\xa4\r"},
        {{pressed(WindowKey::enter)}, "\r"},
    };
    std::vector<std::vector<platform::WindowEvent>> batches;
    std::string expected;
    for (const auto& [events, bytes] : steps) {
        batches.push_back(events);
        expected += bytes;
    }
    termtool::Options options;
    options.command = {program_path("term_child"), "--raw", "--log", log, "--ready", ready};
    auto window = std::make_unique<ScriptedWindow>(
        batches, ready, [&] { return testsupport::read_file(log).size() >= expected.size(); });
    openfont15("c:\\et3\\");
    const int status = termtool::run_command(options, std::move(window));
    closefont15();
    EXPECT_EQ(status, 128 + SIGHUP);
    EXPECT_EQ(testsupport::read_file(log), expected);
}

} // namespace
