#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

// Which drive C: wins: the variable, then a current directory with an et3
// folder (an empty one here, so the run fails on its first file), then
// the installed fonts, then the current directory.
TEST_F(InstalledDemo, TheVariableAndAFontFolderHereComeFirst)
{
    TempDir empty;
    const RunResult variable = run_demo(program(), elsewhere.path(), empty.str().c_str());
    EXPECT_EQ(variable.status, 1);
    EXPECT_EQ(variable.out, "\nCannot open STDFONT.15\n");

    for (const char* folder : {"et3", "ET3", "Et3"}) {
        TempDir here;
        fs::create_directory(here.path() / folder);
        const RunResult r = run_demo(program(), here.path());
        EXPECT_EQ(r.status, 1) << folder;
        EXPECT_EQ(r.out, "\nCannot open STDFONT.15\n") << folder;
    }

    // A file named et3 is no font folder.
    TempDir here;
    testsupport::write_file(here.path() / "et3", "");
    const RunResult file = run_demo(program(), here.path());
    EXPECT_EQ(file.status, 0) << file.out << file.err;

    fs::remove_all(prefix.path() / "share");
    const RunResult uninstalled = run_demo(program(), elsewhere.path());
    EXPECT_EQ(uninstalled.status, 1);
    EXPECT_EQ(uninstalled.out, "\nCannot open STDFONT.15\n");
}

} // namespace
