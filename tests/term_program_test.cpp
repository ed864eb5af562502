// big5vga-term run headless, as a user would run it to save a session as
// pictures: the test's own child (term_child) in its pty, the screen saved
// as PNG and held against the engine's own picture of the same bytes, what
// reaches the child, the statuses, and what it costs.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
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
    // The fonts must be on the drive before anything starts, since the program and openfont15()
    // both look for them there.
    void SetUp() override { testsupport::write_font_set(drive_.path()); }

    // The input given here is complete before the run. Tests that have to type at a certain moment
    // start the program as Spawned and write to it later.
    RunOptions options(std::vector<std::string> args, std::string input = "")
    {
        RunOptions run;
        run.args = std::move(args);
        run.input = std::move(input);
        run.env["BIG5VGA_DRIVE_C"] = drive_.str();
        // Without the headless video the run would need a display.
        run.env["BIG5VGA_VIDEO"] = "headless";
        return run;
    }

    // big5vga-term running term_child with these arguments.
    std::vector<std::string> child(std::vector<std::string> args) const
    {
        // The -- ends the terminal's own options, so that --env, --log or --sleep go to
        // term_child. The snapshot path is the same in each call: a second run in one test
        // replaces the picture of the first, and shot() has to be called again after it.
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

    // ADD_FAILURE marks the test as failed but does not stop it, so the caller goes on with a
    // default framebuffer instead of dereferencing an empty result.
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
        // The steady clock keeps the limit right if the system time is set during the wait. A
        // timeout returns false, which the callers turn into the end of their test.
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
    // The status is checked before the picture is read, so that a failed run shows its error
    // output and not just a missing PNG.
    ASSERT_EQ(r.status, 0) << r.err;
    const platform::Framebuffer actual = shot();
    // The comparison covers the 24 text rows; the loops below check the lines that expected()
    // copies from the snapshot.
    EXPECT_TRUE(testsupport::same_screen(actual, expected(termart::art, actual), "term-art"));
    // Rows 384-463 black; the status line has its grey background.
    for (int y = 384; y < 464; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(actual.at(x, y), 0) << x << "," << y;
    // Counts the pixels of colour 7 in the very last line of the picture. More than 600 of 640
    // leaves up to 39 for pixels of another colour.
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
    // The erase character is 127 here because no --backspace was given; the run below changes that
    // one value and nothing else in the line.
    EXPECT_EQ(testsupport::read_file(log), "TERM=screen size=80x24 erase=127 sid=1\n");

    // Removed so that the second reading can hold nothing of the first run.
    fs::remove(log);
    // This run needs no picture, so it spells out its arguments without child() and its
    // --snapshot.
    const RunResult bs = testsupport::run_program(
        program_path("big5vga-term"),
        options({"--backspace", "8", "--", program_path("term_child"), "--env", "--log", log, "--sleep", "0"}));
    ASSERT_EQ(bs.status, 0) << bs.err;
    EXPECT_EQ(testsupport::read_file(log), "TERM=screen size=80x24 erase=8 sid=1\n");
}

TEST_F(TermProgram, TerminfoProgramsDrawThroughTheScreenEntry)
{
    // The sizes go to the log and not to the screen, so they can be checked apart from the
    // picture.
    const std::string log = path("log");
    const std::string script = "printf 'x%sx%s' \"$(tput cols)\" \"$(tput lines)\" > " + log +
                               "; printf 'old text'; tput civis; clear; tput cup 5 10; printf Q; tput bold; "
                               "tput setaf 2; printf G; tput sgr0";
    // There is no -- here: the terminal's options end at the first operand, sh, and -c belongs to
    // the shell.
    const RunResult r =
        testsupport::run_program(program_path("big5vga-term"), options({"--snapshot", snapshot(), "sh", "-c", script}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testsupport::read_file(log), "x80x24");
    const platform::Framebuffer actual = shot();
    // tput cup counts from 0 and the escape sequence from 1, so cup 5 10 is ESC[6;11H. The words
    // old text are missing from the expected bytes because clear must have removed them, and the
    // final sgr0 draws nothing.
    EXPECT_TRUE(testsupport::same_screen(actual, expected("\x1b[?25l\x1b[6;11HQ\x1b[1;32mG", actual), "term-tput"));
}

TEST_F(TermProgram, StandardInputReachesTheChildAsItIsThenEndOfFile)
{
    const std::string log = path("log");
    const std::string ready = path("ready");
    // The child reads until byte 04 and then ends with 3. That status shows that the end of file
    // got through and that the terminal passes on its child's status.
    auto run = options(child({"--raw", "--log", log, "--ready", ready, "--until", "\\x04", "--status", "3"}));
    testsupport::Spawned term(program_path("big5vga-term"), run);
    // Typing waits for the child's ready file, as bytes sent before --raw took effect could be
    // treated by the pty's line discipline.
    ASSERT_TRUE(appears(ready));
    // Holds bytes that a pty in its usual mode would act on or change: CR, the erase byte 7f,
    // Ctrl+C and Ctrl+Z. An arrow key and a Big5 character are there as sequences that must arrive
    // unbroken.
    const std::string typed = "ls -l\r\x1b[A\x7f\xa4\xa4\x03\x1a";
    term.write_input(typed);
    // Closing the input is what produces the 04 at the end of the log; it is not part of typed.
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
    // The answers to the child's requests come from the terminal itself, so nothing is typed.
    // Closing the input just supplies the 04 that lets the child stop.
    term.close_input();
    const RunResult r = term.finish();
    EXPECT_EQ(r.status, 0) << r.err;
    // The position report counts from 1, row before column: row 5, column 10. Both answers come
    // before the 04, in the order of the requests.
    EXPECT_EQ(testsupport::read_file(log), "dsr:\x1b[5;10R da:\x1b[?1;2c\n\x04");
}

TEST_F(TermProgram, TheChildsEndGivesTheStatus)
{
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // Statuses follow the shell's convention: the child's own number, 128 plus the signal (15
    // gives 143), and 127 for a command that cannot be found.
    const Case cases[] = {
        {child({"--sleep", "0", "--status", "7"}), 7},
        {child({"--sleep", "0", "--signal", "15"}), 128 + 15},
        {{"--", path("no-such-program")}, 127},
    };
    for (const Case& c : cases) {
        const RunResult r = testsupport::run_program(program_path("big5vga-term"), options(c.args));
        // The last argument tells the cases apart in a failure message: 7, 15 or the missing
        // program's path.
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
        // The least time between the signal and the end; it proves that the stubborn child was
        // given time before it was killed.
        std::chrono::milliseconds at_least;
    };
    // A hangup gives 128 + 1 = 129, a kill 128 + 9 = 137. The 1900 ms bound applies to the child
    // that ignores the hangup; the other may end at once.
    for (const Case& c : {Case{false, 128 + SIGHUP, 0ms}, Case{true, 128 + SIGKILL, 1900ms}}) {
        // Both passes share the work directory. With one name, the file left by the first pass
        // would end the second wait at once, perhaps before the child had begun to ignore the
        // hangup.
        const std::string ready = path(c.ignores_hangup ? "ready-stubborn" : "ready");
        // The child's sleep of 60 s is far beyond the 20 s allowed below, so a run in which the
        // signal did nothing cannot pass.
        std::vector<std::string> args = {"--ready", ready, "--sleep", "60000"};
        if (c.ignores_hangup)
            args.push_back("--ignore-hup");
        testsupport::Spawned term(program_path("big5vga-term"), options(child(args)));
        ASSERT_TRUE(appears(ready));
        const auto sent = std::chrono::steady_clock::now();
        // The signal goes to the terminal, not to the child; the status then tells how the child
        // ended.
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
    // The colon keeps a field from matching a longer name that begins the same way. stol skips the
    // blanks and stops at the unit, so a line of VmHWM:, blanks and 5120 kB gives 5120.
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
    // The counter serves as the flag and as the index into peak, so the still run comes first and
    // sets the measure for the flooded one.
    for (int flood = 0; flood < 2; ++flood) {
        const std::string ready = path(flood ? "ready-flood" : "ready");
        // The sleep has to outlast the measuring: 300 ms of settling and 1 s of counting make 1300
        // ms, which leaves about 200 ms to read the peak while the process is still there.
        std::vector<std::string> args = {"--ready", ready, "--sleep", "1500"};
        if (flood)
            args.insert(args.end(), {"--flood", "4000000", "--ask", "100000"});
        RunOptions run = options(child(args));
        // Under AddressSanitizer freed memory is held back for a while,
        // which would read as growth: none is, here.
        const char* asan = std::getenv("ASAN_OPTIONS");
        // Added at the end to keep the options already set in the environment; the colon separates
        // it from them.
        run.env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":quarantine_size_mb=0";
        testsupport::Spawned term(program_path("big5vga-term"), run);
        ASSERT_TRUE(appears(ready, 60s));
        // Lets the work of starting settle, so that it is not counted as work on a still screen.
        std::this_thread::sleep_for(300ms);
        if (!flood) {
            // Nothing moves on a headless screen: no CPU at all.
            const long before = testsupport::cpu_ticks(term.pid());
            std::this_thread::sleep_for(1s);
            EXPECT_LE(testsupport::cpu_ticks(term.pid()) - before, 2);
        }
        // Must be read before finish(): once the process has ended, its memory figures are gone
        // from /proc.
        peak[flood] = status_kb(term.pid(), "VmHWM");
        const RunResult r = term.finish();
        EXPECT_EQ(r.status, 0) << r.err;
    }
    // status_kb() gives -1 when it finds nothing, and two such values would satisfy the next
    // check, as -1 is less than 16383.
    ASSERT_GT(peak[0], 0);
    // The flooded run may peak up to 16 MiB above the still one. Buffered output or unread answers
    // that grew with the flood would count against that.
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
    // The two pauses make the two still screens: A alone for 2 s, then AB for 1 s.
    auto run = options({"sh", "-c", "tput civis; printf A; sleep 2; printf B; sleep 1"});
    run.env["BIG5VGA_SNAPSHOTS"] = shots.string();
    const RunResult r = testsupport::run_program(program_path("big5vga-term"), run);
    ASSERT_EQ(r.status, 0) << r.err;
    // The whole list is compared, so a picture too many, such as one of the empty screen, fails as
    // well as one too few.
    ASSERT_EQ(testsupport::file_names(shots), (std::vector<std::string>{"screen-1.png", "screen-2.png"}));
    const auto first = testsupport::screen_from_png((shots / "screen-1.png").string());
    const auto second = testsupport::screen_from_png((shots / "screen-2.png").string());
    // Both pictures are dereferenced below, so a PNG that cannot be read has to end the test here.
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

// ---- Hostile inputs: long names, endless and huge inputs, signals ----

// Memory peaks are read from /proc (VmHWM); under AddressSanitizer its
// shadow and quarantine make them mean nothing, and they are not checked.
// The inputs are smaller there too, the sanitizers being many times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool peaks_mean_something = false;
constexpr long long input_scale = 8;
#else
constexpr bool peaks_mean_something = true;
constexpr long long input_scale = 1;
#endif

// A run's peak memory, in KiB, under 64 MiB where it can be told.
void expect_bounded(long peak_kb)
{
    if (peaks_mean_something) {
        EXPECT_LT(peak_kb, 64 * 1024) << "KiB at the peak";
    }
}

// The offset of a running program's descriptor fd, from /proc; -1 when it
// cannot be read.
long long fd_offset(pid_t pid, int fd)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/fdinfo/" + std::to_string(fd));
    std::string word;
    long long pos = -1;
    while (in >> word)
        if (word == "pos:" && in >> pos)
            break;
    return pos;
}

// Runs program with args under sh, standard input from input (a file, a
// device, a FIFO), as "big5vga-term ... < input" in a shell.
testsupport::Spawned spawn_with_input(const std::string& input, std::vector<std::string> args, RunOptions run)
{
    run.args = {"-c", "exec \"$0\" \"$@\" < \"$INPUT\"", program_path("big5vga-term")};
    run.args.insert(run.args.end(), args.begin(), args.end());
    run.env["INPUT"] = input;
    return testsupport::Spawned("/bin/sh", run);
}

// A command name far longer than the pty takes at once: the child's
// message about it could wait on a parent waiting for the child. The run
// ends by itself, one short line on standard error, status 127; and the
// terminal's ending signals end it whenever they come.
TEST_F(TermProgram, ALongCommandNameNeitherHangsNorOutlastsASignal)
{
    const std::string name(20000, 'a');
    for (const int sig : {0, SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        RunOptions run = options({"--", name});
        run.timeout_seconds = 30;
        testsupport::Spawned term(program_path("big5vga-term"), run);
        if (sig != 0)
            term.send_signal(sig);
        const bool ended = term.ended_within(20);
        if (!ended)
            term.send_signal(SIGKILL);
        ASSERT_TRUE(ended) << "hung";
        const RunResult r = term.finish();
        if (sig != 0)
            continue; // the signal may come before the name is even looked at
        EXPECT_EQ(r.status, 127) << r.err;
        EXPECT_EQ(r.err.find("big5vga-term: cannot run '" + std::string(256, 'a') + "...': "), 0u)
            << r.err.substr(0, 400);
        EXPECT_LT(r.err.size(), 400u);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
    }
}

// What standard input brings is read no faster than the command takes it,
// and let go of as the command takes it: endless input to a slow reader,
// 300 MB to a reader that keeps nothing, and to a line editor that drops
// what overflows its line, all in the same few megabytes.
TEST_F(TermProgram, StandardInputOfAnySizeKeepsMemoryBounded)
{
    const std::string zero = path("zero");
    ASSERT_EQ(mknod(zero.c_str(), S_IFCHR | 0666, makedev(1, 5)), 0) << "mknod needs root";
    const std::string big = path("big");
    constexpr long long big_size = 300'000'000 / input_scale;
    {
        std::ofstream f(big);
        f.seekp(big_size - 1);
        f.put('\n');
    }
    const struct {
        std::string input;
        std::string script;
    } cases[] = {
        {zero, "stty raw -echo; while :; do head -c 1000000 >/dev/null; sleep 0.1; done"},
        {zero, "stty raw -echo; exec cat >/dev/null"},
        {big, "stty raw -echo; exec cat >/dev/null"},
        {big, "stty -echo; wc -c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input + ": " + c.script);
        RunOptions run = options({});
        run.timeout_seconds = 120;
        testsupport::Spawned term = spawn_with_input(c.input, {"--", "sh", "-c", c.script}, run);
        // Until the whole file has been read (wc then ends the run), or
        // for a few seconds of the endless device.
        long peak = 0;
        long long offset = 0;
        const auto until = std::chrono::steady_clock::now() + (c.input == big ? 100s : 3s);
        while (!term.ended_within(0.05) && std::chrono::steady_clock::now() < until &&
               (c.input != big || offset < big_size)) {
            peak = std::max(peak, status_kb(term.pid(), "VmHWM"));
            offset = std::max(offset, fd_offset(term.pid(), 0));
        }
        if (c.input == big && offset < big_size) {
            EXPECT_TRUE(term.ended_within(0)) << offset << " bytes read, and still running";
        }
        term.send_signal(SIGTERM);
        ASSERT_TRUE(term.ended_within(20));
        term.finish();
        expect_bounded(peak);
    }
}

// --play reads as it shows, from any file that reads: a FIFO fed without
// end, a character device, a sparse file of gigabytes, standard input;
// memory stays the same whatever comes, and what is shown is what the
// file holds, its SAUCE record left out.
TEST_F(TermProgram, PlayStreamsFromAnyFileThatReads)
{
    const std::string art = "\x1b[?25l\x1b[2J\x1b[H\x1b[1;33mshown \xa4\xa4\xa4\xe5\x1b[0m\n";
    const std::string shown = "\x1b[?25l\x1b[2J\x1b[H\x1b[1;33mshown \xa4\xa4\xa4\xe5\x1b[0m\r\n";
    std::string sauce(128, ' ');
    sauce.replace(0, 7, "SAUCE00");

    // A FIFO: 200 MB, then the art; the run ends at the FIFO's end.
    const std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    {
        RunOptions run = options({"--play", fifo, "--snapshot", snapshot()});
        testsupport::Spawned term(program_path("big5vga-term"), run);
        term.close_input();
        std::ofstream writer(fifo, std::ios::binary);
        const std::string block(1 << 20, '\0');
        for (int i = 0; i < 200 / input_scale && writer; ++i)
            writer.write(block.data(), static_cast<std::streamsize>(block.size()));
        writer.flush();
        const long peak = status_kb(term.pid(), "VmHWM");
        writer << art << '\x1a' << sauce;
        writer.close();
        ASSERT_TRUE(term.ended_within(60));
        const RunResult r = term.finish();
        EXPECT_EQ(r.status, 0) << r.err;
        expect_bounded(peak);
        const platform::Framebuffer actual = shot();
        EXPECT_TRUE(testsupport::same_screen(actual, expected(shown, actual), "term-play-fifo"));
    }

    // A character device that never ends: shown until a signal ends it.
    const std::string zero = path("zero");
    ASSERT_EQ(mknod(zero.c_str(), S_IFCHR | 0666, makedev(1, 5)), 0) << "mknod needs root";
    {
        testsupport::Spawned term(program_path("big5vga-term"), options({"--play", zero}));
        std::this_thread::sleep_for(2s);
        const long peak = status_kb(term.pid(), "VmHWM");
        term.send_signal(SIGTERM);
        ASSERT_TRUE(term.ended_within(20));
        EXPECT_EQ(term.finish().status, 0);
        expect_bounded(peak);
    }

    // A sparse file of 2 GiB, its art at the end.
    const std::string sparse = path("sparse.ans");
    {
        std::ofstream f(sparse, std::ios::binary);
        f.seekp((2LL << 30) / input_scale - static_cast<long long>(art.size() + 1 + sauce.size()));
        f << art << '\x1a' << sauce;
    }
    {
        RunOptions run = options({"--play", sparse, "--snapshot", snapshot()});
        run.timeout_seconds = 240;
        testsupport::Spawned term(program_path("big5vga-term"), run);
        term.close_input();
        long peak = 0;
        while (!term.ended_within(0.2))
            peak = std::max(peak, status_kb(term.pid(), "VmHWM"));
        const RunResult r = term.finish();
        EXPECT_EQ(r.status, 0) << r.err;
        expect_bounded(peak);
        const platform::Framebuffer actual = shot();
        EXPECT_TRUE(testsupport::same_screen(actual, expected(shown, actual), "term-play-sparse"));
    }

    // Standard input, "-": its end ends the run; the record is not shown.
    const RunResult r = testsupport::run_program(
        program_path("big5vga-term"), options({"--play", "-", "--snapshot", snapshot()}, "\x1b[?25lart\n\x1a" + sauce));
    EXPECT_EQ(r.status, 0) << r.err;
    const platform::Framebuffer actual = shot();
    EXPECT_TRUE(testsupport::same_screen(actual, expected("\x1b[?25lart\r\n", actual), "term-play-stdin"));
}

// A file --play cannot read is one line and status 1: a directory, a file
// that is not there, one the user may not read (as another user: root
// reads anything).
TEST_F(TermProgram, AFilePlayCannotReadIsOneLine)
{
    const std::string locked = path("locked.ans");
    testsupport::write_file(locked, "art");
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    ASSERT_EQ(chmod(work_.str().c_str(), 0755), 0);
    const struct {
        std::vector<std::string> prefix;
        std::string file;
        std::string line;
    } cases[] = {
        {{}, work_.str(), "big5vga-term: cannot play " + work_.str() + ": Is a directory\n"},
        {{}, path("missing"), "big5vga-term: cannot play " + path("missing") + ": No such file or directory\n"},
        {{"--reuid=65534", "--regid=65534", "--clear-groups"},
         locked,
         "big5vga-term: cannot play " + locked + ": Permission denied\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        RunOptions run = options({"--play", c.file});
        RunResult r;
        if (c.prefix.empty()) {
            r = testsupport::run_program(program_path("big5vga-term"), run);
        } else {
            run.args.insert(run.args.begin(), program_path("big5vga-term"));
            run.args.insert(run.args.begin(), c.prefix.begin(), c.prefix.end());
            r = testsupport::run_program("/usr/bin/setpriv", run);
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.line);
        EXPECT_EQ(r.out, "");
    }
    // Standard input as a directory.
    RunOptions run = options({});
    testsupport::Spawned term = spawn_with_input(work_.str(), {"--play", "-"}, run);
    ASSERT_TRUE(term.ended_within(20));
    const RunResult r = term.finish();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "big5vga-term: cannot play standard input: Is a directory\n");
}

// The command starts with every signal at its default and none blocked,
// whatever big5vga-term was started with.
TEST_F(TermProgram, TheCommandStartsWithDefaultSignalsAndNoneBlocked)
{
    const std::string log = path("signals");
    RunOptions run =
        options({"--ignore-signal=USR1", "--ignore-signal=USR2", "--ignore-signal=WINCH", "--ignore-signal=INT",
                 "--ignore-signal=QUIT", "--ignore-signal=TSTP", "--block-signal=USR1", "--block-signal=TERM",
                 "--block-signal=ALRM", "--block-signal=WINCH", program_path("big5vga-term"), "--", "/bin/sh", "-c",
                 "exec grep -E '^Sig(Blk|Ign)' /proc/self/status > \"$0\"", log});
    const RunResult r = testsupport::run_program("/usr/bin/env", run);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testsupport::read_file(log), "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}

// big5vga-term as a user's shell starts it on a terminal: a pty of the
// test's own is its controlling terminal and standard input, its process
// group the foreground one, so that the signal keys typed at the master
// end do what they do at a real terminal. Standard output and error go to
// a file.
class OnTerminal {
public:
    OnTerminal(const std::vector<std::string>& args, const std::string& drive, const std::string& errors)
        : errors_(errors)
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            return;
        const std::string slave_name = ptsname(master_);
        // Held open by the test, to read the terminal's settings.
        slave_ = open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave_ < 0 || tcgetattr(slave_, &before_) != 0)
            return;
        const std::string term = program_path("big5vga-term");
        std::vector<char*> argv{const_cast<char*>(term.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const std::string drive_c = "BIG5VGA_DRIVE_C=" + drive;
        char* envp[] = {const_cast<char*>(drive_c.c_str()), const_cast<char*>("BIG5VGA_VIDEO=headless"),
                        const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
        pid_ = fork();
        if (pid_ == 0) {
            const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (setsid() < 0 || err < 0)
                _exit(120);
            const int tty = open(slave_name.c_str(), O_RDWR); // the controlling terminal from now on
            if (tty < 0 || dup2(tty, 0) < 0 || dup2(err, 1) < 0 || dup2(err, 2) < 0)
                _exit(121);
            execve(term.c_str(), argv.data(), envp);
            _exit(122);
        }
    }
    ~OnTerminal()
    {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
        }
        if (slave_ >= 0)
            close(slave_);
        if (master_ >= 0)
            close(master_);
    }
    OnTerminal(const OnTerminal&) = delete;
    OnTerminal& operator=(const OnTerminal&) = delete;

    bool started() const { return pid_ > 0; }
    // Types bytes at the terminal.
    bool type(std::string_view bytes) const
    {
        return write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    // Whether it ended within seconds; killed if not.
    bool ended_within(int seconds)
    {
        for (int i = 0; i < seconds * 20 && !ended_; ++i) {
            ended_ = waitpid(pid_, &status_, WNOHANG) == pid_;
            if (!ended_)
                std::this_thread::sleep_for(50ms);
        }
        return ended_;
    }
    // The exit status, -1 when a signal ended it.
    int status() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
    std::string errors() const { return testsupport::read_file(errors_); }
    // Whether the terminal's settings are as they were before the run.
    bool put_back() const
    {
        termios after{};
        return tcgetattr(slave_, &after) == 0 && after.c_lflag == before_.c_lflag &&
               after.c_iflag == before_.c_iflag && after.c_cc[VMIN] == before_.c_cc[VMIN];
    }

private:
    std::string errors_;
    int master_ = -1;
    int slave_ = -1;
    termios before_{};
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
};

// Headless with a terminal on standard input, the keys typed there reach
// the command as they are, Ctrl+C, Ctrl+\ and Ctrl+Z among them: the
// terminal is in a raw mode of big5vga-term's own, without signal keys, and
// is put back as it was at the end. A played file takes no keys: Ctrl+C
// ends it, however long it is.
TEST_F(TermProgram, HeadlessOnATerminalTheSignalKeysGoToTheCommand)
{
    const std::string log = path("log");
    const std::string ready = path("ready");
    {
        OnTerminal term(child({"--raw", "--log", log, "--ready", ready, "--until", "q", "--status", "4"}),
                        drive_.str(), path("errors"));
        ASSERT_TRUE(term.started());
        ASSERT_TRUE(appears(ready)) << term.errors();
        ASSERT_TRUE(term.type("\x03\x1c\x1a"));
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(term.type("q"));
        ASSERT_TRUE(term.ended_within(20)) << "still running";
        EXPECT_EQ(term.status(), 4) << term.errors();
        EXPECT_EQ(testsupport::read_file(log), "\x03\x1c\x1aq");
        EXPECT_TRUE(term.put_back());
    }
    const std::string zero = path("zero");
    ASSERT_EQ(mknod(zero.c_str(), S_IFCHR | 0666, makedev(1, 5)), 0) << "mknod needs root";
    OnTerminal play({"--play", zero}, drive_.str(), path("errors"));
    ASSERT_TRUE(play.started());
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(play.type("\x03"));
    ASSERT_TRUE(play.ended_within(20)) << "still playing";
    EXPECT_TRUE(play.put_back());
}

// The command line on the status line has its controls written out: the
// line of a name with ESC [ 2 J in it is the line of one with the letters
// "ESC[2J" there.
TEST_F(TermProgram, TheStatusLineWritesOutTheControlsOfTheCommandLine)
{
    // The child by a short name, so that the whole command line fits the
    // status line wherever the build is.
    fs::create_symlink(program_path("term_child"), work_.path() / "c");
    const auto status_line = [&](const std::string& ready) {
        // In UTF-8, for which no locale is missing, so that no note covers
        // the command line.
        const std::vector<std::string> args = {"--encoding", "utf-8", "--snapshot", snapshot(), "--", "./c",
                                               "--ready", ready, "--sleep", "0"};
        RunOptions run = options(args);
        run.cwd = work_.str();
        const RunResult r = testsupport::run_program(program_path("big5vga-term"), run);
        EXPECT_EQ(r.status, 0) << r.err;
        const platform::Framebuffer screen = shot();
        return std::vector<std::uint8_t>(screen.pixels.begin() + 464 * 640, screen.pixels.end());
    };
    const auto hostile = status_line("r\x1b[2J\x07");
    EXPECT_EQ(hostile, status_line("rESC[2J^G"));
    EXPECT_NE(hostile, status_line("rESC[2J^H"));
}

// A window of the test's own: it hands over batches of events, one batch
// each time it is asked once the child is ready, as SDL hands over a key
// press with the text it types; then, once done() says so (or after 20 s),
// it asks to close.
class ScriptedWindow final : public platform::EventWindow {
public:
    // The 20 s begin here, before the session has started its child, so the start counts towards
    // them.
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
    // UTF-8, as a desktop clipboard gives it. Shift+Insert must send it as p, a4 a4 and CR:
    // converted to Big5, with the newline turned into what Enter sends.
    std::string clipboard_ = "p\xe4\xb8\xad\n";
};

// The character is what the key types without modifiers: Alt+Shift+1 carries 1, and the
// exclamation mark comes in a text event of its own.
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
