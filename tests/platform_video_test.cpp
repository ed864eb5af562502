/*
 * Checks the numbered screen files that video_key_wait_begins writes into the directory named by
 * BIG5VGA_SNAPSHOTS. Each test first plants files there, then triggers two waits and compares the
 * directory with what was there before. The first wait of a process also clears out old screens,
 * so the order matters: plant the files, set the variable, then wait.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "platform/screen/framebuffer.hpp"
#include "platform/screen/video.hpp"
#include "tests/support/graphicsmode.hpp"
#include "tests/support/pngread.hpp"
#include "tests/support/tempdir.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// Lists the names directly in dir without descending, so a directory counts as one name.
std::set<std::string> names_in(const fs::path& dir)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

class SnapshotDirectory : public testsupport::GraphicsTest {};

// Each test runs in a process of its own, so the first snapshot here is
// the run's first.
TEST_F(SnapshotDirectory, TheFirstSnapshotRemovesTheScreensOfAnEarlierRunOnly)
{
    TempDir dir;
    // A leading zero still counts as a number, so screen-04.png goes. The names in the second set
    // each miss the pattern in one way: no digits, something before or after it, or another case.
    const std::set<std::string> earlier = {"screen-1.png", "screen-2.png", "screen-17.png", "screen-04.png"};
    const std::set<std::string> others = {"screen-.png", "screen-x.png", "screen-2.png.bak", "Screen-3.png",
                                          "screen-2a.png", "ascreen-2.png", "notes.txt", "screen-5.PNG"};
    for (const auto& name : earlier)
        testsupport::write_file(dir.path() / name, "old");
    for (const auto& name : others)
        testsupport::write_file(dir.path() / name, "mine");
    // The name matches but this is a directory, so it must survive along with its content.
    fs::create_directory(dir.path() / "screen-9.png");
    testsupport::write_file(dir.path() / "screen-9.png" / "inside", "mine");
    ASSERT_EQ(setenv("BIG5VGA_SNAPSHOTS", dir.str().c_str(), 1), 0);

    // A marked pixel lets the new screen-1.png be told from the old file of that name.
    platform::framebuffer().at(3, 4) = 12;
    platform::video_key_wait_begins();

    std::set<std::string> expected = others;
    expected.insert("screen-1.png");
    expected.insert("screen-9.png");
    EXPECT_EQ(names_in(dir.path()), expected);
    const auto screen = testsupport::screen_from_png((dir.path() / "screen-1.png").string());
    ASSERT_TRUE(screen) << "screen-1.png is this run's snapshot";
    EXPECT_EQ(screen->at(3, 4), 12);
    EXPECT_TRUE(fs::exists(dir.path() / "screen-9.png" / "inside"));

    // Later snapshots leave whatever appeared meanwhile.
    testsupport::write_file(dir.path() / "screen-7.png", "new");
    // The second wait takes number 2 and removes nothing, so screen-7.png stays.
    platform::video_key_wait_begins();
    expected.insert("screen-2.png");
    expected.insert("screen-7.png");
    EXPECT_EQ(names_in(dir.path()), expected);
}

// Only regular files of an earlier run go: a device, a FIFO or a link of
// such a name stays, and a snapshot of that name is written in place.
TEST_F(SnapshotDirectory, ScreensOfOtherKindsStayAndAreWrittenInPlace)
{
    TempDir dir;
    // The snapshots get a folder of their own, so the link's target lies outside it while one tree
    // of dir still covers both.
    const fs::path shots = dir.path() / "shots";
    fs::create_directory(shots);
    testsupport::write_file(dir.path() / "elsewhere", "the user's");
    fs::create_symlink("../elsewhere", shots / "screen-4.png");
    ASSERT_EQ(mkfifo((shots / "screen-3.png").c_str(), 0644), 0);
    // Only root may make the device. Without it screen-1.png does not exist beforehand and the
    // first wait creates it as a regular file.
    const bool device = geteuid() == 0 && mknod((shots / "screen-1.png").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    testsupport::write_file(shots / "screen-5.png", "an earlier run's");
    ASSERT_EQ(setenv("BIG5VGA_SNAPSHOTS", shots.c_str(), 1), 0);
    auto before = testsupport::tree(dir.path());
    // Two waits write numbers 1 and 2, so the first meets the device if there is one and the
    // second makes a new file. The FIFO and the link, numbers 3 and 4, are not reached.
    platform::video_key_wait_begins();
    platform::video_key_wait_begins();
    const auto after = testsupport::tree(dir.path());
    EXPECT_EQ(after.count("shots/screen-5.png"), 0u);
    EXPECT_EQ(after.at("shots/screen-2.png").substr(0, 5), "file ");
    before.erase("shots/screen-5.png");
    if (!device)
        before.erase("shots/screen-1.png");
    // at throws for a name that has vanished, so this checks that each entry still exists as well
    // as that it is unchanged.
    for (const auto& [name, what] : before)
        EXPECT_EQ(after.at(name), what) << name;
}

} // namespace
