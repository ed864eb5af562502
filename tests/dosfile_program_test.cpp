#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fontfixture.hpp"
#include "tests/support/program.hpp"
#include "tests/support/tempdir.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::TempDir;

// The demo, run headless with no snapshots from the directory given.
RunResult run_demo(const fs::path& program, const fs::path& cwd, const char* drive_c = nullptr)
{
    RunOptions o;
    o.env["BIG5VGA_VIDEO"] = "headless";
    if (drive_c)
        o.env["BIG5VGA_DRIVE_C"] = drive_c;
    o.cwd = cwd.string();
    o.timeout_seconds = 30;
    return testsupport::run_program(program.string(), o);
}

// The demo installed under a prefix of its own, PREFIX/bin/big5vga, with
// the font files in PREFIX/share/big5vga/c/et3/, run from elsewhere.
class InstalledDemo : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(prefix.path() / "bin");
        std::error_code linked;
        fs::create_hard_link(testsupport::program_path("big5vga"), program(), linked);
        if (linked)
            fs::copy_file(testsupport::program_path("big5vga"), program());
        testsupport::write_font_set(prefix.path() / "share" / "big5vga" / "c");
    }
    fs::path program() const { return prefix.path() / "bin" / "big5vga"; }

    TempDir prefix;
    TempDir elsewhere;
};

TEST_F(InstalledDemo, FindsItsFontsFromAnyDirectory)
{
    const RunResult r = run_demo(program(), elsewhere.path());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");

    // Started through a link in another directory, it is still the one in bin/.
    fs::create_symlink(program(), elsewhere.path() / "big5vga");
    const RunResult linked = run_demo(elsewhere.path() / "big5vga", elsewhere.path());
    EXPECT_EQ(linked.status, 0) << linked.out << linked.err;

    // A moved prefix takes its fonts along.
    fs::rename(prefix.path() / "bin", prefix.path() / "moved-bin");
    fs::rename(prefix.path() / "share", prefix.path() / "moved-share");
    const fs::path moved = elsewhere.path() / "moved";
    fs::create_directory(moved);
    fs::rename(prefix.path() / "moved-bin", moved / "bin");
    fs::rename(prefix.path() / "moved-share", moved / "share");
    const RunResult relocated = run_demo(moved / "bin" / "big5vga", prefix.path());
    EXPECT_EQ(relocated.status, 0) << relocated.out << relocated.err;
}

// Every program in a build tree of its own, DIR/PROGRAM with the font
// files in DIR/share/big5vga/c/et3/ as the build makes them, run from
// another directory without BIG5VGA_DRIVE_C, as the README's examples
// run from a fresh clone; the installed place, one level up, is looked
// at second.
TEST(BuildTree, EveryProgramFindsTheFontsBesideIt)
{
    TempDir tree;
    TempDir elsewhere;
    testsupport::write_file(elsewhere.path() / "text.txt", "ab\n");
    const struct {
        const char* program;
        std::vector<std::string> args;
    } cases[] = {
        {"big5vga", {}},
        {"big5vga-type", {"-o", (elsewhere.path() / "text.png").string(), "text.txt"}},
        {"big5vga-term", {"--", "true"}},
        {"big5vga-export", {"--sheet", (elsewhere.path() / "sheet.png").string()}},
    };
    for (const char* place : {"build", "prefix/bin"}) {
        fs::remove_all(tree.path() / "build");
        fs::remove_all(tree.path() / "prefix");
        const fs::path bin = tree.path() / place;
        fs::create_directories(bin);
        testsupport::write_font_set((place == std::string("build") ? bin : bin.parent_path()) / "share" / "big5vga" /
                                    "c");
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(place) + "/" + c.program);
            std::error_code linked;
            fs::create_hard_link(testsupport::program_path(c.program), bin / c.program, linked);
            if (linked)
                fs::copy_file(testsupport::program_path(c.program), bin / c.program);
            RunOptions o;
            o.args = c.args;
            o.env["BIG5VGA_VIDEO"] = "headless";
            o.cwd = elsewhere.str();
            o.timeout_seconds = 30;
            const RunResult r = testsupport::run_program((bin / c.program).string(), o);
            EXPECT_EQ(r.status, 0) << r.out << r.err;
            EXPECT_EQ(r.err.find("Cannot open"), std::string::npos) << r.err;
            EXPECT_EQ(r.out.find("Cannot open"), std::string::npos) << r.out;
        }
    }
}

// The line the stand-in writes when STDFONT.15, the first file, cannot be
// opened: where it looked, where drive C: came from, and why.
std::string first_file_line(const fs::path& drive_c, const char* folder, const char* origin)
{
    return "big5vga: c:\\et3\\STDFONT.15 is " + (fs::canonical(drive_c) / folder / "STDFONT.15").string() + " (" +
           origin + "): No such file or directory\n";
}

const char* const here = "drive C: is the current directory; set BIG5VGA_DRIVE_C";

// A drive C: whose name holds a newline or a space: the line names it in
// shell quotes, and stays one line.
TEST_F(InstalledDemo, ADriveCNameThatNeedsQuotesIsQuoted)
{
    TempDir parent;
    const struct {
        std::string name, shown;
    } cases[] = {
        {"two\nlines", "'two'$'\\n''lines/et3/STDFONT.15'"},
        {"with space", "'with space/et3/STDFONT.15'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const fs::path drive = parent.path() / c.name;
        fs::create_directories(drive / "et3");
        const RunResult r = run_demo(program(), elsewhere.path(), drive.c_str());
        EXPECT_EQ(r.status, 1);
        const std::string canonical = fs::canonical(parent.path()).string();
        EXPECT_EQ(r.err, "big5vga: c:\\et3\\STDFONT.15 is " + c.shown.substr(0, 1) + canonical + "/" +
                             c.shown.substr(1) + " (drive C: is BIG5VGA_DRIVE_C): No such file or directory\n");
    }
}

// Which drive C: wins: the variable, then a current directory with an et3
// folder (an empty one here, so the run fails on its first file), then
// the installed fonts, then the current directory.
TEST_F(InstalledDemo, TheVariableAndAFontFolderHereComeFirst)
{
    TempDir empty;
    const RunResult variable = run_demo(program(), elsewhere.path(), empty.str().c_str());
    EXPECT_EQ(variable.status, 1);
    EXPECT_EQ(variable.out, "\nCannot open STDFONT.15\n");
    EXPECT_EQ(variable.err, first_file_line(empty.path(), "et3", "drive C: is BIG5VGA_DRIVE_C"));

    for (const char* folder : {"et3", "ET3", "Et3"}) {
        TempDir cwd;
        fs::create_directory(cwd.path() / folder);
        const RunResult r = run_demo(program(), cwd.path());
        EXPECT_EQ(r.status, 1) << folder;
        EXPECT_EQ(r.out, "\nCannot open STDFONT.15\n") << folder;
        EXPECT_EQ(r.err, first_file_line(cwd.path(), folder, here));
    }

    // A file named et3 is no font folder.
    TempDir cwd;
    testsupport::write_file(cwd.path() / "et3", "");
    const RunResult file = run_demo(program(), cwd.path());
    EXPECT_EQ(file.status, 0) << file.out << file.err;

    const fs::path installed = prefix.path() / "share" / "big5vga" / "c";
    fs::rename(installed / "et3" / "STDFONT.15", prefix.path() / "moved");
    const RunResult missing = run_demo(program(), elsewhere.path());
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "\nCannot open STDFONT.15\n");
    EXPECT_EQ(missing.err, first_file_line(installed, "et3",
                                           "drive C: is the fonts' directory beside the program; set BIG5VGA_DRIVE_C"));

    fs::remove_all(prefix.path() / "share");
    const RunResult uninstalled = run_demo(program(), elsewhere.path());
    EXPECT_EQ(uninstalled.status, 1);
    EXPECT_EQ(uninstalled.out, "\nCannot open STDFONT.15\n");
    EXPECT_EQ(uninstalled.err, first_file_line(elsewhere.path(), "et3", here));
}

// The font files in their opening order, with the message of each.
const std::pair<const char*, const char*> font_messages[] = {
    {"STDFONT.15", "\nCannot open STDFONT.15\n"},  {"SPCFONT.15", "\nCannot open SPCFONT.15\n"},
    {"SPCFSUPP.15", "\nCannot open SPCSUPP.15\n"}, {"ASCFONT.15", "\nCannot open ASCFONT.15\n"},
    {"STDFONT.24", "\nCannot open STDFONT.24\n"},  {"SPCFONT.24", "\nCannot open SPCFONT.24\n"},
    {"SPCFSUPP.24", "\nCannot open SPCSUPP.24\n"}, {"ASCFONT.24", "\nCannot open ASCFONT.24\n"},
};

// A drive C: with the eight font files, one of which can be put aside.
class FontPlace : public ::testing::Test {
protected:
    void SetUp() override { testsupport::write_font_set(drive.path()); }
    fs::path font(const char* name) const { return drive.path() / "et3" / name; }

    TempDir drive;
};

// What stands where a font file should be; false when this machine does
// not let the test make it.
struct NoFile {
    const char* what;
    const char* reason; // as the stand-in's line on standard error ends
    std::function<bool(const fs::path& place, const fs::path& beside)> make;
};

const NoFile no_files[] = {
    {"a directory", "Is a directory",
     [](const fs::path& p, const fs::path&) { return fs::create_directory(p); }},
    {"a FIFO", "Not a regular file (a FIFO)",
     [](const fs::path& p, const fs::path&) { return mkfifo(p.c_str(), 0644) == 0; }},
    {"a link to a FIFO", "Not a regular file (a FIFO)",
     [](const fs::path& p, const fs::path& beside) {
         fs::create_symlink(beside / "fifo", p);
         return mkfifo((beside / "fifo").c_str(), 0644) == 0;
     }},
    // The numbers of the zero device: a font file that reads without end.
    {"a character device", "Not a regular file (a character device)",
     [](const fs::path& p, const fs::path&) { return mknod(p.c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0; }},
    {"a dangling link", "No such file or directory",
     [](const fs::path& p, const fs::path&) {
         fs::create_symlink("nowhere", p);
         return true;
     }},
};

// Each in the place of each font file in turn: that file's message and
// status 1, never a hang (the run has a time limit) nor a run that goes on;
// the stand-in says what it found instead.
TEST_F(FontPlace, WhatIsNoRegularFileCannotBeOpened)
{
    for (const NoFile& no_file : no_files) {
        for (const auto& [name, message] : font_messages) {
            SCOPED_TRACE(std::string(no_file.what) + " as " + name);
            TempDir beside;
            fs::rename(font(name), beside.path() / "font");
            if (!no_file.make(font(name), beside.path())) {
                fs::remove(font(name));
                fs::rename(beside.path() / "font", font(name));
                std::printf("cannot make %s here: not tried\n", no_file.what);
                break;
            }
            const RunResult r = run_demo(testsupport::program_path("big5vga"), drive.path(), drive.str().c_str());
            EXPECT_EQ(r.signal, 0) << "ended by a signal: the time limit of a hung run";
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, message);
            EXPECT_EQ(r.err, "big5vga: c:\\et3\\" + std::string(name) + " is " + font(name).string() +
                                 " (drive C: is BIG5VGA_DRIVE_C): " + no_file.reason + "\n");
            fs::remove(font(name));
            fs::rename(beside.path() / "font", font(name));
        }
    }
}

// big5vga-type opens its set through the same stand-in.
TEST_F(FontPlace, TheTypeToolRefusesAFifoToo)
{
    TempDir out;
    fs::remove(font("SPCFONT.24"));
    ASSERT_EQ(mkfifo(font("SPCFONT.24").c_str(), 0644), 0);
    RunOptions o;
    o.args = {"-o", (out.path() / "x.png").string()};
    o.env["BIG5VGA_DRIVE_C"] = drive.str();
    o.input = "x\n";
    o.timeout_seconds = 30;
    const RunResult r = testsupport::run_program(testsupport::program_path("big5vga-type"), o);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "") << "the demo's own message is the demo's";
    EXPECT_EQ(r.err, "big5vga-type: c:\\et3\\SPCFONT.24 is " + font("SPCFONT.24").string() +
                         " (drive C: is BIG5VGA_DRIVE_C): Not a regular file (a FIFO)\n");
    EXPECT_TRUE(fs::is_empty(out.path()));
}

// A file that its user may not read. Root reads any file, so as root the
// program runs as nobody, through util-linux's setpriv.
TEST_F(FontPlace, AnUnreadableFileCannotBeOpened)
{
    std::string program = testsupport::program_path("big5vga");
    std::vector<std::string> args;
    if (geteuid() == 0) {
        args = {"--reuid=65534", "--regid=65534", "--clear-groups", program};
        program = "/usr/bin/setpriv";
        fs::permissions(drive.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
    }
    const auto run = [&] {
        RunOptions o;
        o.args = args;
        o.env["BIG5VGA_VIDEO"] = "headless";
        o.env["BIG5VGA_DRIVE_C"] = drive.str();
        o.timeout_seconds = 30;
        return testsupport::run_program(program, o);
    };
    if (run().status != 0)
        GTEST_SKIP() << "the program cannot run as another user here";
    for (const auto& [name, message] : font_messages) {
        SCOPED_TRACE(name);
        fs::permissions(font(name), fs::perms::none);
        const RunResult r = run();
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, message);
        EXPECT_NE(r.err.find(font(name).string() + " (drive C: is BIG5VGA_DRIVE_C): Permission denied\n"),
                  std::string::npos)
            << r.err;
        fs::permissions(font(name), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                        fs::perms::others_read);
    }
}

// A font file is read when it is opened and never again: the thousands of
// seeks and reads of the system's glyph fetches cost no system call.
// strace lists every read and seek of the run that names a font file.
TEST_F(FontPlace, EachFontFileIsReadOnceWhenItIsOpened)
{
    TempDir trace;
    const fs::path log = trace.path() / "log";
    RunOptions o;
    o.args = {"-f", "-y", "-e", "trace=read,pread64,readv,preadv,lseek", "-o", log.string(),
              testsupport::program_path("big5vga")};
    o.env["BIG5VGA_VIDEO"] = "headless";
    o.env["BIG5VGA_DRIVE_C"] = drive.str();
    // LeakSanitizer cannot work under ptrace and would fail the run.
    o.env["ASAN_OPTIONS"] = "detect_leaks=0";
    o.timeout_seconds = 60;
    const RunResult r = testsupport::run_program("/usr/bin/strace", o);
    if (r.status != 0 && !fs::exists(log))
        GTEST_SKIP() << "strace cannot trace here: " << r.err;
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream lines(log);
    int calls = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.find("<" + drive.str() + "/") != std::string::npos)
            ++calls;
    // Each file: one read of all it holds, one that finds its end.
    EXPECT_GT(calls, 0) << "the trace shows no font file";
    EXPECT_LE(calls, 16);
}

} // namespace
