// The screens of a run as ScreenFiles encodes and writes them: the same
// files whatever the number of encoding threads, in order, and none left
// when a write fails in the middle.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/screen/framebuffer.hpp"
#include "tests/support/pngread.hpp"
#include "tests/support/tempdir.hpp"
#include "tools/type/screenfiles.hpp"

namespace {

namespace fs = std::filesystem;
using platform::Framebuffer;
using testsupport::TempDir;

// Screens unlike each other: random rectangles of random colours on a
// random background, so a screen written under another's name shows.
std::vector<Framebuffer> random_screens(int count)
{
    std::mt19937 random(977);
    std::uniform_int_distribution<int> colour(0, 15), x(0, 639), y(0, 479);
    std::vector<Framebuffer> screens(static_cast<std::size_t>(count));
    for (Framebuffer& screen : screens) {
        screen.pixels.fill(static_cast<std::uint8_t>(colour(random)));
        for (int r = 0; r < 30; ++r) {
            const int left = x(random), top = y(random), c = colour(random);
            for (int row = top; row < std::min(480, top + 40); ++row)
                for (int col = left; col < std::min(640, left + 90); ++col)
                    screen.at(col, row) = static_cast<std::uint8_t>(c);
        }
    }
    return screens;
}

std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// 0 encoders is the drawing thread alone; 1, 3 and 16 put the screens on
// other threads, 16 more than the screens in flight. Each file holds its
// own screen, and the bytes are the same whatever the threads.
TEST(ScreenFiles, ManyScreensAreTheSameFilesWhateverTheThreads)
{
    constexpr int count = 23;
    const std::vector<Framebuffer> screens = random_screens(count);
    std::vector<std::string> alone;
    for (const std::size_t encoders : {0u, 1u, 3u, 16u}) {
        SCOPED_TRACE(std::to_string(encoders) + " encoders");
        TempDir dir;
        std::string said;
        {
            typetool::ScreenFiles files((dir.path() / "s.png").string(), encoders);
            std::string error;
            for (int i = 0; i < count; ++i)
                ASSERT_TRUE(files.add(screens[static_cast<std::size_t>(i)], i == count - 1, &error)) << error;
            said = files.finish();
        }
        EXPECT_EQ(said, std::to_string(count) + " screens: " + (dir.path() / "s-1.png").string() + " \u2026 " +
                            (dir.path() / ("s-" + std::to_string(count) + ".png")).string());
        EXPECT_EQ(testsupport::file_names(dir.path()).size(), static_cast<std::size_t>(count));
        std::vector<std::string> bytes;
        for (int i = 0; i < count; ++i) {
            const fs::path file = dir.path() / ("s-" + std::to_string(i + 1) + ".png");
            const auto image = testsupport::read_png(file.string());
            ASSERT_TRUE(image) << file;
            ASSERT_TRUE(image->indexed) << file;
            ASSERT_EQ(image->index.size(), screens[0].pixels.size()) << file;
            EXPECT_TRUE(std::equal(image->index.begin(), image->index.end(),
                                   screens[static_cast<std::size_t>(i)].pixels.begin()))
                << file << " does not hold screen " << i + 1;
            bytes.push_back(contents(file));
        }
        if (alone.empty())
            alone = bytes;
        else
            EXPECT_EQ(bytes, alone) << "the files differ from those of the drawing thread alone";
    }
}

// A screen that cannot be written (a directory bears its name) ends the
// run at once, while later screens are still being encoded: the screens
// written before it go, and a file of a screen it never reached (an
// earlier run's) stays as it was.
TEST(ScreenFiles, AWriteFailureInTheMiddleLeavesNoScreens)
{
    const std::vector<Framebuffer> screens = random_screens(30);
    for (const std::size_t encoders : {0u, 4u}) {
        SCOPED_TRACE(std::to_string(encoders) + " encoders");
        TempDir dir;
        fs::create_directory(dir.path() / "s-9.png");
        testsupport::write_file(dir.path() / "s-25.png", "an earlier run's");
        std::string error;
        bool failed = false;
        {
            typetool::ScreenFiles files((dir.path() / "s.png").string(), encoders);
            for (std::size_t i = 0; i < screens.size() && !failed; ++i)
                failed = !files.add(screens[i], i + 1 == screens.size(), &error);
        }
        EXPECT_TRUE(failed);
        EXPECT_NE(error.find("cannot write " + (dir.path() / "s-9.png").string()), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(testsupport::file_names(dir.path()), (std::vector<std::string>{"s-25.png", "s-9.png"}));
        EXPECT_EQ(contents(dir.path() / "s-25.png"), "an earlier run's");
    }
}

} // namespace
