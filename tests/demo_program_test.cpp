#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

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

    TempDir drive;
    TempDir snapshots;
};

// The four file names of a set in their opening order, and its message
// for each (SPCFSUPP's says SPCSUPP).
struct SetFiles {
    const char* names[4];
    const char* messages[4];
};
const SetFiles set15 = {{"STDFONT.15", "SPCFONT.15", "SPCFSUPP.15", "ASCFONT.15"},
                        {"\nCannot open STDFONT.15\n", "\nCannot open SPCFONT.15\n", "\nCannot open SPCSUPP.15\n",
                         "\nCannot open ASCFONT.15\n"}};
const SetFiles set24 = {{"STDFONT.24", "SPCFONT.24", "SPCFSUPP.24", "ASCFONT.24"},
                        {"\nCannot open STDFONT.24\n", "\nCannot open SPCFONT.24\n", "\nCannot open SPCSUPP.24\n",
                         "\nCannot open ASCFONT.24\n"}};

// A drive C: as a case prepares it from the eight files at `drive`; the
// directory that is then drive C:.
using Prepare = std::function<fs::path(const fs::path& drive)>;

Prepare without(std::vector<std::string> names)
{
    return [names](const fs::path& drive) {
        for (const std::string& name : names)
            fs::remove(drive / "et3" / name);
        return drive;
    };
}

struct DriveCase {
    std::string name;
    Prepare prepare;
    int status;
    std::string out;
};

// The 15-dot set opens first, each set in its order, and the first file
// that cannot be opened ends the run with its message: each file missing
// alone, then each with every file after it in its set missing too.
std::vector<DriveCase> missing_file_cases()
{
    std::vector<DriveCase> cases;
    for (const SetFiles* set : {&set15, &set24}) {
        for (int k = 0; k < 4; ++k) {
            cases.push_back({std::string(set->names[k]) + " missing", without({set->names[k]}), 1, set->messages[k]});
            std::vector<std::string> rest(set->names + k, set->names + 4);
            if (rest.size() > 1)
                cases.push_back({std::string(set->names[k]) + " and the files after it missing", without(rest), 1,
                                 set->messages[k]});
        }
    }
    cases.push_back({"ASCFONT.15 and STDFONT.24 missing", without({"ASCFONT.15", "STDFONT.24"}), 1, set15.messages[3]});
    cases.push_back({"the 24-dot set missing", without({set24.names, set24.names + 4}), 1, set24.messages[0]});
    return cases;
}

// Each case on a drive of its own: the status and standard output of a
// run with standard input open. A run that fails ends before its first key
// wait, so without any input and with no screen shown; one that succeeds
// shows its four screens once its input ends, and writes nothing at all.
TEST_F(Demo, EachPreparedDriveGivesItsStatusAndOutput)
{
    std::vector<DriveCase> cases = {
        {"the eight files", [](const fs::path& d) { return d; }, 0, ""},
        {"lower-case names in Et3",
         [](const fs::path& d) {
             fs::rename(d / "et3", d / "Et3");
             for (const auto& f : testsupport::font_files) {
                 std::string lower = f.name;
                 for (char& c : lower)
                     c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                 fs::rename(d / "Et3" / f.name, d / "Et3" / lower);
             }
             return d;
         },
         0, ""},
        {"empty and short files",
         [](const fs::path& d) {
             fs::resize_file(d / "et3" / "STDFONT.24", 0);
             fs::resize_file(d / "et3" / "ASCFONT.15", 7);
             return d;
         },
         0, ""},
        // The DOS path is short whatever the host path of drive C: is.
        {"a deep drive directory",
         [](const fs::path& d) {
             fs::path deep = d;
             for (int i = 0; i < 12; ++i)
                 deep /= "a-rather-long-directory-name";
             testsupport::write_font_set(deep);
             return deep;
         },
         0, ""},
        {"a directory in SPCFONT.24's place",
         [](const fs::path& d) {
             fs::remove(d / "et3" / "SPCFONT.24");
             fs::create_directory(d / "et3" / "SPCFONT.24");
             return d;
         },
         1, set24.messages[1]},
        {"no font directory", [](const fs::path& d) { return d / "nowhere"; }, 1, set15.messages[0]},
    };
    for (DriveCase& c : missing_file_cases())
        cases.push_back(std::move(c));

    for (const DriveCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir fonts;
        TempDir shots;
        testsupport::write_font_set(fonts.path());
        RunOptions o = options();
        o.env["BIG5VGA_DRIVE_C"] = c.prepare(fonts.path()).string();
        o.env["BIG5VGA_SNAPSHOTS"] = shots.str();
        Spawned run(program_path("big5vga"), o);
        if (c.status != 0) {
            ASSERT_TRUE(run.ended_within(20)) << "the program waits for a key";
        }
        run.close_input();
        const RunResult r = run.finish();
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        // On failure the stand-in may say on standard error which host path
        // it tried; the system's message is on standard output alone.
        if (c.status == 0)
            EXPECT_EQ(r.err, "");
        else
            EXPECT_EQ(r.err.find("Cannot open"), std::string::npos) << r.err;
        const auto shown = std::distance(fs::directory_iterator(shots.path()), fs::directory_iterator{});
        EXPECT_EQ(shown, c.status == 0 ? 4 : 0);
    }
}

// The run's status is what the last close, ASCFONT.24's, gave: -1 (255)
// when it fails, 0 when any earlier close fails. The failing close comes
// from a preloaded fclose, so the program is the real one throughout.
TEST_F(Demo, TheExitStatusIsTheResultOfTheLastClose)
{
    const std::pair<const char*, int> cases[] = {
        {"", 0},           {"ASCFONT.24", 255}, {"SPCFSUPP.24", 0}, {"SPCFONT.24", 0},
        {"STDFONT.24", 0}, {"ASCFONT.15", 0},   {"SPCFSUPP.15", 0},
    };
    for (const auto& [failing, status] : cases) {
        RunOptions o = options();
        o.env["LD_PRELOAD"] = BIG5VGA_FAILCLOSE;
        o.env["FAIL_CLOSE_OF"] = failing;
        // A sanitizer runtime wants to be the first library; here the
        // preloaded one is, by design.
        const char* asan = std::getenv("ASAN_OPTIONS");
        o.env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0";
        const RunResult r = testsupport::run_program(program_path("big5vga"), o);
        EXPECT_EQ(r.status, status) << "failing close: " << failing << "\n" << r.err;
        EXPECT_EQ(r.out, "") << failing;
    }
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
    for (int n = 1; n <= 4; ++n)
        EXPECT_TRUE(fs::exists(snapshots.path() / ("screen-" + std::to_string(n) + ".png"))) << n;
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

// A snapshot place that cannot be made ends the run before its first key
// wait, with one line naming it and status 1: no keys are typed for
// screens that would be lost. A missing directory whose parent is there
// is made.
TEST_F(Demo, ASnapshotPlaceThatCannotBeMadeIsAnErrorAtStart)
{
    testsupport::write_file(snapshots.path() / "file", "not a directory");
    const struct {
        const char* name;
        fs::path place;
        const char* why;
    } cases[] = {
        {"a regular file", snapshots.path() / "file", "Not a directory"},
        {"inside a regular file", snapshots.path() / "file" / "shots", "Not a directory"},
        {"under a missing directory", snapshots.path() / "missing" / "shots", "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions o = options();
        o.env["BIG5VGA_SNAPSHOTS"] = c.place.string();
        Spawned run(program_path("big5vga"), o);
        const bool ended = run.ended_within(20);
        run.close_input();
        const RunResult r = run.finish();
        ASSERT_TRUE(ended) << "the program waits for a key";
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "big5vga: cannot make snapshot directory " + c.place.string() + " (BIG5VGA_SNAPSHOTS): " +
                             c.why + "\n");
    }
    EXPECT_EQ(testsupport::file_names(snapshots.path()), std::vector<std::string>{"file"});

    RunOptions o = options();
    o.env["BIG5VGA_SNAPSHOTS"] = (snapshots.path() / "new").string();
    const RunResult r = testsupport::run_program(program_path("big5vga"), o);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testsupport::file_names(snapshots.path() / "new").size(), 4u);
}

} // namespace
