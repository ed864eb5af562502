// big5vga-type as a user meets it: how it tells the input's encoding, the
// notes it gives of what it had to drop, which files a run leaves, tabs and
// leading, typed input at a terminal, and endless input under a memory
// limit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/screen/framebuffer.hpp"
#include "tests/support/pngread.hpp"
#include "tests/support/program.hpp"
#include "tests/support/screencompare.hpp"
#include "tests/support/screenmodel.hpp"
#include "tests/support/tempdir.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Framebuffer;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::TempDir;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool under_asan = true;
#else
constexpr bool under_asan = false;
#endif

// 靜夜思 in UTF-8 and in Big5, and a line of plain ASCII.
const std::string poem_utf8 = "\xE9\x9D\x9C\xE5\xA4\x9C\xE6\x80\x9D TOVA\n\xE5\xBA\x8A\xE5\x89\x8D\n";
const std::string poem_big5 = "\xC0\x52\xA9\x5D\xAB\xE4 TOVA\n\xA7\xC9\xAB\x65\n";
// 織繡 in Big5 (C2 B4 C2 B8) is also valid UTF-8 ("´¸"): the one kind of
// Big5 text that --from auto takes for UTF-8.
const std::string big5_like_utf8 = "\xC2\xB4\xC2\xB8 silk\n";
// Three lines, 90000 bytes of ASCII in all.
const std::string long_ascii =
    std::string(30000, 'a') + "\n" + std::string(30000, 'b') + "\n" + std::string(30000, 'c') + "\n";

class TypeUse : public ::testing::Test {
protected:
    RunResult run(std::vector<std::string> args, const std::string& input, const std::string& output = "") const
    {
        RunOptions o;
        o.args = std::move(args);
        o.args.insert(o.args.end(), {"-o", output.empty() ? (out.path() / "screen.png").string() : output});
        o.env["BIG5VGA_DRIVE_C"] = drive.str();
        o.input = input;
        return testsupport::run_program(testsupport::program_path("big5vga-type"), o);
    }
    // The picture a run made (as screen.png), or an empty screen.
    Framebuffer picture(const std::string& name = "screen.png") const
    {
        const auto screen = testsupport::screen_from_png((out.path() / name).string());
        EXPECT_TRUE(screen) << name;
        return screen ? *screen : Framebuffer{};
    }
    Framebuffer drawn(std::vector<std::string> args, const std::string& input) const
    {
        const RunResult r = run(std::move(args), input);
        EXPECT_EQ(r.status, 0) << r.err;
        return picture();
    }
    std::vector<std::string> files() const { return testsupport::file_names(out.path()); }
    void touch(const std::string& name) const { testsupport::write_file(out.path() / name, "old"); }

    TempDir drive;
    TempDir out;
    const testsupport::FontDrive fonts{drive.path(), testsupport::random_record_bytes(11)};
};

TEST_F(TypeUse, AutoTellsUtf8FromBig5)
{
    const struct {
        const char* name;
        std::string input;
        const char* same_as;      // the --from that draws the same
        const char* differs_from; // one that does not, or nullptr
    } cases[] = {
        {"the poem in UTF-8", poem_utf8, "utf-8", "big5"},
        {"the poem in Big5", poem_big5, "big5", nullptr},
        {"ASCII alone", "plain text\nmore of it\n", "big5", nullptr},
        {"ASCII, then UTF-8 past the first 64 KiB", long_ascii + poem_utf8, "utf-8", "big5"},
        {"a UTF-8 byte order mark", "\xEF\xBB\xBF" "abc\n", "utf-8", "big5"},
        {"Big5 that is valid UTF-8", big5_like_utf8, "utf-8", "big5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Framebuffer automatic = drawn({"--quiet"}, c.input);
        EXPECT_TRUE(testsupport::same_screen(automatic, drawn({"--quiet", "--from", c.same_as}, c.input), "auto"));
        if (c.differs_from) {
            EXPECT_NE(automatic.pixels, drawn({"--quiet", "--from", c.differs_from}, c.input).pixels);
        }
    }
    const Framebuffer utf8 = drawn({}, poem_utf8);
    EXPECT_EQ(drawn({}, poem_big5).pixels, utf8.pixels) << "the poem draws the same in either encoding";
}

TEST_F(TypeUse, AutoSaysHowToReadAsBig5WhenItsGuessFailsLater)
{
    const std::string input = poem_utf8 + long_ascii + "\xA4\xA4\n";
    const RunResult r = run({}, input);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("line 6 is not valid UTF-8 (byte 1)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--from big5"), std::string::npos) << r.err;
    EXPECT_EQ(files(), std::vector<std::string>{});
}

// What a writer has to drop is said once a kind, with its count and first
// place; the picture is still what was asked for, and --quiet says nothing.
TEST_F(TypeUse, LossesAreNotedOnceAKind)
{
    const std::string wide_line = std::string(60, 'w'); // 12 pixels a glyph: the 54th ends past 640
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        std::vector<std::string> notes;
    } cases[] = {
        {"characters Big5 lacks", {"--from", "utf-8"}, "ok\nab\xC3\xA9 \xF0\x9F\x98\x80\n\xC3\xA9\n",
         {"big5vga-type: 3 characters that Big5 lacks drawn as ?, the first at line 2, column 3"}},
        {"lines past the right edge", {}, "short\n" + wide_line + "\n" + wide_line + "\n",
         {"big5vga-type: 2 lines wider than the screen, cut at its right edge, the first at line 2, column 54"}},
        {"a single-byte glyph's second strip cut", {"--x", "1"}, std::string(53, 'H') + "\n",
         {"big5vga-type: 1 line wider than the screen, cut at its right edge, the first at line 1, column 53"}},
        {"a 15-dot single-byte glyph cut", {"--dots", "15", "--x", "1"}, std::string(80, 'H') + "\n",
         {"big5vga-type: 1 line wider than the screen, cut at its right edge, the first at line 1, column 80"}},
        {"the screen filled to its edge", {}, std::string(53, 'H') + "\n", {}},
        {"an edge reached by x", {"--x", "630"}, "\xA4\xA4\n",
         {"big5vga-type: 1 line wider than the screen, cut at its right edge, the first at line 1, column 1"}},
        {"wide drops single bytes", {"--writer", "wide"}, "\xA4\xA4  \xA4\xA4\nhello\n",
         {"big5vga-type: --writer wide drew 3 pairs of bytes that are no Big5 character (single-byte text among "
          "them) as blanks, the first at line 2, column 1"}},
        {"nothing lost", {"--writer", "wide"}, "\xA4\xA4  \xA4\xA4\n", {}},
        {"codes no font file holds", {}, "\xA3\xBF\xA3\xC0\xA4\x40\n\xC8\xD3 \xC8\xFE\xA3\xE1\n",
         {"big5vga-type: 3 characters that no font file holds drawn blank, the first at line 1, column 2"}},
        {"the euro sign in UTF-8, as a pair of --writer wide", {"--from", "utf-8", "--writer", "wide"},
         "\xE4\xB8\x80\xE2\x82\xAC\n",
         {"big5vga-type: 1 character that no font file holds drawn blank, the first at line 1, column 2"}},
        {"wrapped lines are no loss", {"--wrap"}, "short\n" + wide_line + "\n" + wide_line + "\n", {}},
        {"a wrapped line still cut", {"--wrap", "--x", "624"}, "a\n\xA4\xA4\n",
         {"big5vga-type: 1 line wider than the screen, cut at its right edge, the first at line 2, column 1"}},
        {"all three", {"--writer", "wide", "--from", "utf-8", "--x", "620"}, "\xC3\xA9\n",
         {"big5vga-type: 1 character that Big5 lacks drawn as ?, the first at line 1, column 1",
          "big5vga-type: 1 line wider than the screen, cut at its right edge, the first at line 1, column 1",
          "big5vga-type: --writer wide drew 1 pair of bytes that are no Big5 character (single-byte text among "
          "them) as blanks, the first at line 1, column 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string expected;
        for (const std::string& line : c.notes)
            expected += line + "\n";
        const RunResult r = run(c.args, c.input);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, expected);
        const Framebuffer noted = picture();

        std::vector<std::string> quiet = c.args;
        quiet.push_back("--quiet");
        const RunResult q = run(quiet, c.input);
        EXPECT_EQ(q.status, 0);
        EXPECT_EQ(q.err, "");
        EXPECT_EQ(picture().pixels, noted.pixels);
    }
}

TEST_F(TypeUse, ARunLeavesItsOwnScreensAlone)
{
    const std::string one_screen = "a\nb\n";
    const std::string three_screens(45, '\n'); // 20 lines a screen
    const struct {
        const char* name;
        std::vector<std::string> before;
        std::string input;
        std::vector<std::string> after;
        std::string says;
    } cases[] = {
        {"three screens after a longer run",
         {"screen.png", "screen-4.png", "screen-12.png"},
         three_screens,
         {"screen-1.png", "screen-2.png", "screen-3.png"},
         "big5vga-type: 3 screens: {}/screen-1.png \u2026 {}/screen-3.png\n"},
        {"one screen after numbered ones", {"screen-1.png", "screen-2.png"}, one_screen, {"screen.png"}, ""},
        {"only exactly PATH-N.png goes",
         {"screen-01.png", "screen-x.png", "screen-2.png.bak", "screen-.png", "screen--1.png", "other-2.png",
          "screen-2.PNG", "screen-3.png"},
         one_screen,
         {"other-2.png", "screen--1.png", "screen-.png", "screen-01.png", "screen-2.PNG", "screen-2.png.bak",
          "screen-x.png", "screen.png"},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(out.path()))
            fs::remove_all(entry.path());
        for (const std::string& name : c.before)
            touch(name);
        const RunResult r = run({}, c.input);
        EXPECT_EQ(r.status, 0) << r.err;
        std::string says = c.says;
        for (std::size_t at; (at = says.find("{}")) != std::string::npos;)
            says.replace(at, 2, out.str());
        EXPECT_EQ(r.err, says);
        EXPECT_EQ(files(), c.after);
    }
    // A directory that bears such a name is not touched.
    for (const auto& entry : fs::directory_iterator(out.path()))
        fs::remove_all(entry.path());
    fs::create_directory(out.path() / "screen-7.png");
    EXPECT_EQ(run({}, one_screen).status, 0);
    EXPECT_EQ(files(), (std::vector<std::string>{"screen-7.png", "screen.png"}));
}

// Screens are written as they are drawn, of plain text and of --ansi
// --screens alike; a run that fails removes the ones it wrote, and leaves
// what it did not write: here an earlier run's screen, a file of PATH's own
// name and the directory that bears the name of the screen that fails.
TEST_F(TypeUse, AFailedRunLeavesEveryPathAsItFoundIt)
{
    std::string rows;
    for (int r = 0; r < 30; ++r)
        rows += "x\r\n";
    const std::vector<std::string> plain, ansi = {"--ansi", "--screens"};
    const std::vector<std::string> ansi_utf8 = {"--ansi", "--screens", "--from", "utf-8"};
    const struct {
        const char* name;
        const std::vector<std::string>& mode;
        std::string input;
        int blocked; // the screen that no file can be written for
        int status;
    } cases[] = {
        {"a screen that cannot be written", plain, std::string(45, '\n'), 2, 1},
        {"a line that cannot be drawn on the second screen", plain, std::string(25, '\n') + std::string("x\0", 2), 2,
         2},
        {"art: a screen that cannot be written", ansi, rows + rows, 3, 1},
        {"art: UTF-8 that breaks on the second screen", ansi_utf8, rows + "\xE4\xB8", 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directory(out.path() / ("m-" + std::to_string(c.blocked) + ".png"));
        testsupport::write_file(out.path() / "m-1.png", "an earlier run's");
        touch("m.png");
        const auto before = testsupport::tree(out.path());
        const RunResult r = run(c.mode, c.input, (out.path() / "m.png").string());
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(testsupport::tree(out.path()), before);
        for (const auto& entry : fs::directory_iterator(out.path()))
            fs::remove_all(entry.path());
    }
}

// 2,000 good lines, then one that cannot be drawn: the run fails after
// writing a hundred screens over whatever bore their names, and leaves
// every one as it was: files with their bytes and modes, links and their
// targets, FIFOs and devices.
TEST_F(TypeUse, ALateFailureLeavesDevicesFifosLinksAndFilesAsTheyWere)
{
    const fs::path dir = out.path() / "shots";
    fs::create_directory(dir);
    fs::create_directory(out.path() / "elsewhere");
    testsupport::write_file(dir / "out-1.png", "an earlier run's");
    chmod((dir / "out-1.png").c_str(), 0600);
    mkfifo((dir / "out-2.png").c_str(), 0644);
    testsupport::write_file(out.path() / "elsewhere" / "target", "not the run's own");
    fs::create_symlink("../elsewhere/target", dir / "out-3.png");
    fs::create_symlink("../elsewhere/made", dir / "out-4.png");
    if (geteuid() == 0) {
        ASSERT_EQ(mknod((dir / "out-5.png").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    testsupport::write_file(dir / "out-60.png", "an earlier run's");
    // The FIFO is read, so that the run writes it and goes on.
    const int reader = open((dir / "out-2.png").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const auto before = testsupport::tree(out.path());
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden new names" : "O_TMPFILE");
        RunOptions o;
        o.args = {"-o", (dir / "out.png").string()};
        o.env["BIG5VGA_DRIVE_C"] = drive.str();
        if (hidden)
            o.env["BIG5VGA_NO_TMPFILE"] = "1";
        o.input = std::string(2000, '\n') + std::string("x\0", 2);
        const RunResult r = testsupport::run_program(testsupport::program_path("big5vga-type"), o);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(testsupport::tree(out.path()), before);
        char drained[1 << 16];
        EXPECT_GT(read(reader, drained, sizeof drained), 0) << "the FIFO was written";
    }
    close(reader);
}

// Several screens need a file name to number: standard output, a directory
// or a device is an error as soon as the second screen is due, before any
// file is made or removed. One screen goes there as it would.
TEST_F(TypeUse, SeveralScreensToWhatIsNotAFileIsAnError)
{
    fs::create_directory(out.path() / "outd");
    testsupport::write_file(out.path() / "outd" / "-7", "the user's");
    testsupport::write_file(out.path() / "-", "the user's");
    testsupport::write_file(out.path() / "--1", "the user's");
    testsupport::write_file(out.path() / "stdout-2", "the user's");
    fs::create_symlink("/proc/self/fd/1", out.path() / "stdout");
    const struct {
        std::string path;
        const char* what;
    } cases[] = {
        {"-", "- is standard output"},
        {"outd/", "outd/ is a directory"},
        {"outd", "outd is a directory"},
        {"stdout", "stdout is not a regular file"},
    };
    const auto before = testsupport::tree(out.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        RunOptions o;
        o.args = {"-o", c.path};
        o.env["BIG5VGA_DRIVE_C"] = drive.str();
        o.cwd = out.str();
        o.input = std::string(30, '\n');
        const RunResult r = testsupport::run_program(testsupport::program_path("big5vga-type"), o);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string("big5vga-type: ") + c.what +
                             ": the text takes several screens, which need a file name to be numbered after\n");
        EXPECT_EQ(testsupport::tree(out.path()), before);
        o.input = "one screen\n";
        const RunResult one = testsupport::run_program(testsupport::program_path("big5vga-type"), o);
        if (c.path == "-" || c.path == "stdout") {
            EXPECT_EQ(one.status, 0) << one.err;
            EXPECT_EQ(one.out.substr(0, 4), "\x89PNG");
        } else {
            EXPECT_EQ(one.status, 1);
        }
        EXPECT_EQ(testsupport::tree(out.path()), before) << "no neighbour of a name that is not a file goes";
    }
}

TEST_F(TypeUse, TabsGoToTheNextStopBeforeTheWriterSeesThem)
{
    const struct {
        std::vector<std::string> args;
        std::string tabbed, spaced;
    } cases[] = {
        {{}, "a\tb\n\tc\n12345678\td\n", "a       b\n        c\n12345678        d\n"},
        {{"--tabs", "4"}, "\xA4\xA4\tx\tyz\n", "\xA4\xA4  x   yz\n"},
        {{"--tabs", "1"}, "a\t\tb\n", "a  b\n"},
        {{"--from", "utf-8"}, "\xE4\xB8\xAD\tx\n", "\xE4\xB8\xAD      x\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tabbed);
        EXPECT_EQ(drawn(c.args, c.tabbed).pixels, drawn(c.args, c.spaced).pixels);
    }
    // --tabs 0 hands the tab to the writer, which draws its glyph.
    EXPECT_NE(drawn({"--tabs", "0"}, "\tx\n").pixels, drawn({}, "\tx\n").pixels);
    EXPECT_NE(drawn({"--tabs", "0"}, "\tx\n").pixels, drawn({}, " x\n").pixels);

    const RunResult r = run({}, std::string(5000, '\t') + "\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("line 1 is longer than 32767 bytes once its tabs are expanded"), std::string::npos) << r.err;
}

TEST_F(TypeUse, LeadingPutsPixelsBetweenLinesOnEveryScreen)
{
    // The second line with leading 6 is where a first line at y 30 is.
    EXPECT_EQ(drawn({"--leading", "6"}, "\nTOVA\n").pixels, drawn({"--y", "30"}, "TOVA\n").pixels);
    EXPECT_EQ(drawn({"--dots", "15", "--leading", "2", "--y", "5"}, "\n\nX\n").pixels,
              drawn({"--dots", "15", "--y", "41"}, "X\n").pixels);
    // 30 pixels a line: 16 lines on a screen from the top, 15 from row 7;
    // the next starts a new screen at --y as the first did.
    EXPECT_EQ(run({"--leading", "6"}, std::string(16, '\n')).status, 0);
    EXPECT_EQ(files(), std::vector<std::string>{"screen.png"});
    EXPECT_EQ(run({"--leading", "6", "--y", "7"}, std::string(15, '\n') + "TOVA\n").status, 0);
    EXPECT_EQ(files(), (std::vector<std::string>{"screen-1.png", "screen-2.png"}));
    const Framebuffer second = picture("screen-2.png");
    EXPECT_EQ(second.pixels, drawn({"--y", "7"}, "TOVA\n").pixels);
}

// Typed at a terminal: one Ctrl+D at the start of a line ends the input.
TEST_F(TypeUse, OneCtrlDEndsTypedInput)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slave_name = ptsname(master);
    const std::string err_path = (out.path() / "stderr").string();
    const std::string output = (out.path() / "tty.png").string();
    const std::string path = testsupport::program_path("big5vga-type");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setsid();
        const int slave = open(slave_name.c_str(), O_RDWR);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (slave < 0 || err < 0 || dup2(slave, 0) < 0 || dup2(slave, 1) < 0 || dup2(err, 2) < 0 ||
            setenv("BIG5VGA_DRIVE_C", drive.str().c_str(), 1) != 0)
            _exit(126);
        execl(path.c_str(), path.c_str(), "-o", output.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::string typed = "hello\n\x04";
    ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));

    // Whatever the program echoes is read away, so it never blocks on it.
    int status = 0;
    bool ended = false;
    const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ended && std::chrono::steady_clock::now() < patience) {
        pollfd fd{master, POLLIN, 0};
        if (poll(&fd, 1, 50) > 0) {
            char buffer[256];
            if (read(master, buffer, sizeof buffer) <= 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ended = waitpid(pid, &status, WNOHANG) == pid;
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    close(master);
    ASSERT_TRUE(ended) << "still waiting for input after one Ctrl+D";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << testsupport::read_file(err_path);
    const auto typed_screen = testsupport::screen_from_png(output);
    ASSERT_TRUE(typed_screen);
    EXPECT_EQ(typed_screen->pixels, drawn({}, "hello\n").pixels);
}

// ---- Input that a pipe gives without end, under a memory limit ----

// The program with its standard input on a pipe that the test writes, its
// address space limited, its output in files.
class Limited {
public:
    Limited(const std::vector<std::string>& args, const std::string& drive, rlim_t limit, const fs::path& dir)
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        err_ = (dir / "stderr").string();
        const std::string path = testsupport::program_path("big5vga-type");
        std::vector<std::string> argv_s{path};
        argv_s.insert(argv_s.end(), args.begin(), args.end());
        pid_ = fork();
        if (pid_ == 0) {
            std::vector<char*> argv;
            for (auto& a : argv_s)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            const rlimit bound{limit, limit};
            const int err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err < 0 || dup2(fds[0], 0) < 0 || dup2(err, 2) < 0 || setrlimit(RLIMIT_AS, &bound) != 0 ||
                setenv("BIG5VGA_DRIVE_C", drive.c_str(), 1) != 0)
                _exit(126);
            execv(path.c_str(), argv.data());
            _exit(127);
        }
        close(fds[0]);
        input_ = fds[1];
    }
    ~Limited()
    {
        if (input_ >= 0)
            close(input_);
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // Writes chunk over and over until the program stops reading (or
    // at most cap bytes), then waits for its end: its exit status, or -1
    // when a signal ended it.
    int feed_until_it_stops(const std::string& chunk, std::size_t cap)
    {
        signal(SIGPIPE, SIG_IGN);
        for (std::size_t sent = 0; sent < cap;) {
            const ssize_t n = write(input_, chunk.data(), chunk.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
        close(input_);
        input_ = -1;
        int status = 0;
        waitpid(pid_, &status, 0);
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string err() const { return testsupport::read_file(err_); }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    bool reaped_ = false;
    std::string err_;
};

TEST_F(TypeUse, EndlessInputIsRefusedAsSoonAsItIsReadWithinBoundedMemory)
{
    if (under_asan)
        GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
    constexpr rlim_t limit = 64u << 20;
    // Far more than the limit, so that a program holding its input fails.
    constexpr std::size_t cap = std::size_t{1} << 30;
    const struct {
        const char* name;
        std::string chunk;
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {"NUL bytes without end", std::string(65536, '\0'), {}, "line 1 holds a NUL byte (byte 1)"},
        {"one line without end", std::string(65536, 'y'), {}, "line 1 is longer than 131068 bytes as read"},
        {"one Big5 line without end", std::string(65536, 'y'), {"--from", "big5"},
         "line 1 is longer than 32767 bytes; a writer takes at most 32767"},
        {"one UTF-8 line without end", std::string(65536, 'y'), {"--from", "utf-8"},
         "line 1 is longer than 131068 bytes of UTF-8, so longer than 32767 in Big5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-o", (out.path() / "endless.png").string()});
        Limited program(args, drive.str(), limit, out.path());
        EXPECT_EQ(program.feed_until_it_stops(c.chunk, cap), 2);
        const std::string err = program.err();
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

// Lines without end are drawn screen after screen in the same memory; here
// the 40th screen cannot be written, which ends the run.
TEST_F(TypeUse, EndlessLinesAreDrawnInBoundedMemory)
{
    if (under_asan)
        GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
    fs::create_directory(out.path() / "yes-40.png");
    std::string chunk;
    while (chunk.size() < 65536)
        chunk += "y\n";
    Limited program({"-o", (out.path() / "yes.png").string()}, drive.str(), 64u << 20, out.path());
    EXPECT_EQ(program.feed_until_it_stops(chunk, std::size_t{1} << 30), 1);
    EXPECT_NE(program.err().find("yes-40.png"), std::string::npos) << program.err();
    EXPECT_FALSE(fs::exists(out.path() / "yes-1.png")) << "a failed run removes what it wrote";
}

// However little memory there is, the run ends by its own exit: drawn, or
// one line and status 1 (127 when not even the program could be loaded),
// never an abort.
TEST_F(TypeUse, TooLittleMemoryIsAFailureNotAnAbort)
{
    if (under_asan)
        GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
    const std::string line = std::string(3000, '\xA4') + "\n";
    for (rlim_t megabytes = 4; megabytes <= 24; megabytes += 2) {
        SCOPED_TRACE(std::to_string(megabytes) + " MB");
        Limited program({"--quiet", "-o", (out.path() / "tight.png").string()}, drive.str(), megabytes << 20,
                        out.path());
        const int status = program.feed_until_it_stops(line, 30 * line.size());
        EXPECT_TRUE(status == 0 || status == 1 || status == 127) << status;
        if (status == 1) {
            const std::string err = program.err();
            EXPECT_EQ(err.rfind("big5vga-type: "), err.find("big5vga-type: ")) << err;
        }
    }
}

// Standard input that the parent left non-blocking is waited for, as any
// input is: the text comes late, and is drawn.
TEST_F(TypeUse, ANonBlockingStandardInputIsWaitedFor)
{
    for (const bool ansi : {false, true}) {
        SCOPED_TRACE(ansi ? "--ansi" : "plain");
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        ASSERT_EQ(fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
        const std::string path = testsupport::program_path("big5vga-type");
        const std::string output = (out.path() / "late.png").string();
        const std::string drive_c = drive.str();
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(fds[0], STDIN_FILENO);
            setenv("BIG5VGA_DRIVE_C", drive_c.c_str(), 1);
            if (ansi)
                execl(path.c_str(), path.c_str(), "--ansi", "-o", output.c_str(), static_cast<char*>(nullptr));
            else
                execl(path.c_str(), path.c_str(), "-o", output.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[0]);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::string text = "TOVA\n";
        EXPECT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fds[1]);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        if (!ansi)
            EXPECT_EQ(picture("late.png").pixels, drawn({}, "TOVA\n").pixels);
        else
            EXPECT_TRUE(fs::exists(output));
    }
}

// Any signal that ends the program (but SIGKILL), and a file size limit,
// leave every path as the run found it: its new screens gone, the files
// it replaced back, nothing hidden left.
TEST_F(TypeUse, AnEndingSignalLeavesEveryPathAsFound)
{
    const int signals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGPIPE,   SIGALRM,
                           SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF, SIGRTMIN + 1};
    testsupport::write_file(out.path() / "sig-2.png", "an earlier run's");
    const auto before = testsupport::tree(out.path());
    for (const bool hidden : {false, true})
        for (const int signal_number : signals) {
            SCOPED_TRACE(std::string(strsignal(signal_number)) + (hidden ? ", hidden new names" : ""));
            RunOptions o;
            o.args = {"-o", (out.path() / "sig.png").string()};
            o.env["BIG5VGA_DRIVE_C"] = drive.str();
            if (hidden)
                o.env["BIG5VGA_NO_TMPFILE"] = "1";
            o.default_sigpipe = true;
            testsupport::Spawned program(testsupport::program_path("big5vga-type"), o);
            // A hundred screens' worth: most are written, the last few wait
            // in the encoders for a line after them, and the program for
            // input.
            program.write_input(std::string(2000, '\n'));
            const auto start = std::chrono::steady_clock::now();
            while (!fs::exists(out.path() / "sig-50.png") && std::chrono::steady_clock::now() - start < 20s)
                std::this_thread::sleep_for(10ms);
            ASSERT_TRUE(fs::exists(out.path() / "sig-50.png")) << program.finish().err;
            program.send_signal(signal_number);
            const RunResult r = program.finish();
            EXPECT_EQ(r.signal, signal_number);
            EXPECT_EQ(testsupport::tree(out.path()), before);
        }

    // ulimit -f: blank screens are smaller than the limit, the last one,
    // full of text, is not, and ends the run. In the plain build only: the
    // sanitizer's own files would meet the limit too.
    if (under_asan)
        return;
    RunOptions o;
    o.args = {"-o", (out.path() / "sig.png").string()};
    o.env["BIG5VGA_DRIVE_C"] = drive.str();
    o.input = std::string(200, '\n');
    for (int line = 0; line < 20; ++line)
        o.input += std::string(50, static_cast<char>('A' + line)) + "\n";
    o.file_limit = 1000;
    const RunResult r = testsupport::run_program(testsupport::program_path("big5vga-type"), o);
    EXPECT_EQ(r.signal, SIGXFSZ) << r.status << r.err;
    EXPECT_EQ(testsupport::tree(out.path()), before);
}

} // namespace
