#include "tests/support/screencompare.hpp"

#include <cstdlib>
#include <filesystem>

#include "platform/snapshot.hpp"

namespace testsupport {

::testing::AssertionResult same_screen(const platform::Framebuffer& actual, const platform::Framebuffer& expected,
                                       const std::string& name)
{
    int differing = 0;
    int firstx = -1, firsty = -1;
    for (int y = 0; y < platform::screen_height; ++y) {
        for (int x = 0; x < platform::screen_width; ++x) {
            if (actual.at(x, y) != expected.at(x, y)) {
                if (differing++ == 0) {
                    firstx = x;
                    firsty = y;
                }
            }
        }
    }
    if (differing == 0)
        return ::testing::AssertionSuccess();

    const char* dir = std::getenv("BIG5VGA_TEST_OUTPUT");
    const std::filesystem::path out = dir && *dir ? dir : std::filesystem::temp_directory_path().string();
    std::filesystem::create_directories(out);
    std::string error;
    const std::string actualpath = (out / (name + "-actual.png")).string();
    const std::string expectedpath = (out / (name + "-expected.png")).string();
    platform::write_png(actualpath, actual, &error);
    platform::write_png(expectedpath, expected, &error);
    return ::testing::AssertionFailure()
           << differing << " pixels differ, the first at (" << firstx << ", " << firsty << "): actual colour "
           << int(actual.at(firstx, firsty)) << ", expected " << int(expected.at(firstx, firsty)) << "; see "
           << actualpath << " and " << expectedpath;
}

} // namespace testsupport
