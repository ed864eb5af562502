#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "platform/framebuffer.hpp"
#include "platform/video.hpp"
#include "tests/support/graphicsmode.hpp"
#include "tests/support/pngread.hpp"
#include "tests/support/tempdir.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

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
    const std::set<std::string> earlier = {"screen-1.png", "screen-2.png", "screen-17.png", "screen-04.png"};
    const std::set<std::string> others = {"screen-.png", "screen-x.png", "screen-2.png.bak", "Screen-3.png",
                                          "screen-2a.png", "ascreen-2.png", "notes.txt", "screen-5.PNG"};
    for (const auto& name : earlier)
        testsupport::write_file(dir.path() / name, "old");
    for (const auto& name : others)
        testsupport::write_file(dir.path() / name, "mine");
    fs::create_directory(dir.path() / "screen-9.png");
    testsupport::write_file(dir.path() / "screen-9.png" / "inside", "mine");
    ASSERT_EQ(setenv("BIG5VGA_SNAPSHOTS", dir.str().c_str(), 1), 0);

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
    platform::video_key_wait_begins();
    expected.insert("screen-2.png");
    expected.insert("screen-7.png");
    EXPECT_EQ(names_in(dir.path()), expected);
}

} // namespace
