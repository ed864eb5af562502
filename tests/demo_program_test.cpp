#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/fontfixture.hpp"
#include "tests/support/program.hpp"
#include "tests/support/tempdir.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::program_path;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::Spawned;
using testsupport::TempDir;

// A drive C: with the eight font files, and where snapshots go.
class Demo : public ::testing::Test {
protected:
    void SetUp() override { testsupport::write_font_set(drive.path()); }

    RunOptions options(const std::string& input = "") const
    {
        RunOptions o;
        o.env["BIG5VGA_DRIVE_C"] = drive.str();
        o.env["BIG5VGA_SNAPSHOTS"] = snapshots.str();
        o.env["BIG5VGA_VIDEO"] = "headless";
        o.input = input;
        return o;
    }
    int snapshot_count() const
    {
        return static_cast<int>(std::distance(fs::directory_iterator(snapshots.path()), fs::directory_iterator{}));
    }
    fs::path font(const char* name) const { return drive.path() / "et3" / name; }

    TempDir drive;
    TempDir snapshots;
};

TEST_F(Demo, ANormalRunWritesNothingAndExitsZero)
{
    const RunResult r = testsupport::run_program(program_path("big5vga"), options());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(snapshot_count(), 4);
    for (int n = 1; n <= 4; ++n)
        EXPECT_TRUE(fs::exists(snapshots.path() / ("screen-" + std::to_string(n) + ".png"))) << n;
}

TEST_F(Demo, ArgumentsChangeNothing)
{
    for (const auto& args : {std::vector<std::string>{"--help"}, std::vector<std::string>{"a", "", "-x", "c:\\"}}) {
        RunOptions o = options();
        o.args = args;
        const RunResult r = testsupport::run_program(program_path("big5vga"), o);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
    }
    EXPECT_EQ(snapshot_count(), 4) << "the second run writes the same four names";
}

TEST_F(Demo, FontFileNamesMatchWithoutRegardToCase)
{
    fs::rename(drive.path() / "et3", drive.path() / "Et3");
    for (const auto& f : testsupport::font_files) {
        std::string lower = f.name;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        fs::rename(drive.path() / "Et3" / f.name, drive.path() / "Et3" / lower);
    }
    const RunResult r = testsupport::run_program(program_path("big5vga"), options());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

// One file missing at a time: its message on standard output, status 1,
// and no key wait: standard input stays open and unread, and the program
// ends all the same, with no screen ever shown.
TEST_F(Demo, AFileThatCannotBeOpenedEndsTheRunWithItsMessage)
{
    const std::pair<const char*, const char*> cases[] = {
        {"STDFONT.15", "\nCannot open STDFONT.15\n"},   {"SPCFONT.15", "\nCannot open SPCFONT.15\n"},
        {"SPCFSUPP.15", "\nCannot open SPCSUPP.15\n"},  {"ASCFONT.15", "\nCannot open ASCFONT.15\n"},
        {"STDFONT.24", "\nCannot open STDFONT.24\n"},   {"SPCFONT.24", "\nCannot open SPCFONT.24\n"},
        {"SPCFSUPP.24", "\nCannot open SPCSUPP.24\n"},  {"ASCFONT.24", "\nCannot open ASCFONT.24\n"},
    };
    for (const auto& [name, message] : cases) {
        fs::rename(font(name), font("moved"));
        Spawned run(program_path("big5vga"), options());
        ASSERT_TRUE(run.ended_within(20)) << name << " missing: the program waits";
        const RunResult r = run.finish();
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.out, message) << name;
        EXPECT_EQ(r.err, "big5vga: c:\\et3\\" + std::string(name) + " is " + font(name).string() +
                             " (drive C: is BIG5VGA_DRIVE_C): No such file or directory\n")
            << name;
        EXPECT_EQ(snapshot_count(), 0) << name;
        fs::rename(font("moved"), font(name));
    }
}

// The first file that fails stops everything, whatever comes after it.
TEST_F(Demo, TheFirstFileThatFailsIsTheOneReported)
{
    struct Case {
        std::vector<const char*> missing;
        const char* message;
    };
    const Case cases[] = {
        {{"STDFONT.24", "SPCFONT.24", "SPCFSUPP.24", "ASCFONT.24"}, "\nCannot open STDFONT.24\n"},
        {{"ASCFONT.15", "STDFONT.24"}, "\nCannot open ASCFONT.15\n"},
        {{"SPCFONT.15", "SPCFSUPP.15"}, "\nCannot open SPCFONT.15\n"},
    };
    for (const Case& c : cases) {
        TempDir other;
        testsupport::write_font_set(other.path());
        for (const char* name : c.missing)
            fs::remove(other.path() / "et3" / name);
        RunOptions o = options();
        o.env["BIG5VGA_DRIVE_C"] = other.str();
        const RunResult r = testsupport::run_program(program_path("big5vga"), o);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.message);
    }

    RunOptions o = options();
    o.env["BIG5VGA_DRIVE_C"] = (drive.path() / "nowhere").string();
    const RunResult r = testsupport::run_program(program_path("big5vga"), o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\nCannot open STDFONT.15\n") << "a missing font directory";
}

TEST_F(Demo, ADirectoryInAFontFilesPlaceCannotBeOpened)
{
    fs::remove(font("SPCFONT.24"));
    fs::create_directory(font("SPCFONT.24"));
    const RunResult r = testsupport::run_program(program_path("big5vga"), options());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\nCannot open SPCFONT.24\n");
}

TEST_F(Demo, EmptyAndShortFontFilesOpenWithoutComplaint)
{
    fs::resize_file(font("STDFONT.24"), 0);
    fs::resize_file(font("ASCFONT.15"), 7);
    const RunResult r = testsupport::run_program(program_path("big5vga"), options());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

// The DOS path is short whatever the host path of drive C: is.
TEST_F(Demo, ADeepDriveDirectoryStillWorks)
{
    fs::path deep = drive.path();
    for (int i = 0; i < 12; ++i)
        deep /= "a-rather-long-directory-name";
    testsupport::write_font_set(deep);
    RunOptions o = options();
    o.env["BIG5VGA_DRIVE_C"] = deep.string();
    const RunResult r = testsupport::run_program(program_path("big5vga"), o);
    EXPECT_EQ(r.status, 0) << r.out;
}

// Five codes take a run from its first wait to its end: after four, the
// fifth wait (that of the last screen) has begun and blocks.
TEST_F(Demo, FiveKeyCodesEndARun)
{
    Spawned run(program_path("big5vga"), options());
    run.write_input("abcd");
    const fs::path last = snapshots.path() / "screen-4.png";
    for (int i = 0; i < 2000 && !fs::exists(last); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(last)) << "the last screen's wait never began";
    EXPECT_FALSE(run.ended_within(0.3)) << "the run ended after four codes";
    run.write_input("e");
    ASSERT_TRUE(run.ended_within(20));
    const RunResult r = run.finish();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(snapshot_count(), 4);
}

TEST_F(Demo, TheEndOfInputRunsTheRestThrough)
{
    for (const std::string input : {"", "x", "\x1b[A", "more than five codes"}) {
        const RunResult r = testsupport::run_program(program_path("big5vga"), options(input));
        EXPECT_EQ(r.status, 0) << input;
        EXPECT_EQ(snapshot_count(), 4) << input;
    }
}

TEST_F(Demo, AWindowAskedForFallsBackToHeadlessWithOneLine)
{
    RunOptions o = options();
    o.env["BIG5VGA_VIDEO"] = "window";
    o.env["DISPLAY"] = std::nullopt;
    o.env["WAYLAND_DISPLAY"] = std::nullopt;
    const RunResult r = testsupport::run_program(program_path("big5vga"), o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(snapshot_count(), 4);
}

} // namespace
