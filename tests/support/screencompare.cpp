/*
 * Compares two framebuffers and turns a mismatch into a gtest failure that carries its own
 * evidence. The scan runs over the whole screen first, and only a mismatch goes on to build the
 * difference picture and write files. Trouble with the directory or a picture is added to the
 * failure text and never changes the verdict.
 */
#include "tests/support/screencompare.hpp"

#include <cctype>
#include <filesystem>

#include "platform/screen/snapshot.hpp"

namespace testsupport {

namespace {

// Differing pixels in light red; the rest of what either screen shows in
// dark grey, so the difference is seen in its place.
platform::Framebuffer difference(const platform::Framebuffer& actual, const platform::Framebuffer& expected)
{
    platform::Framebuffer diff;
    for (std::size_t i = 0; i < diff.pixels.size(); ++i) {
        // Past this test both screens agree, so looking at actual alone is enough: 0 against 3
        // gives 12, 7 against 7 gives 8, and 0 against 0 leaves the pixel as constructed.
        if (actual.pixels[i] != expected.pixels[i])
            diff.pixels[i] = 12;
        else if (actual.pixels[i] != 0)
            diff.pixels[i] = 8;
    }
    return diff;
}

// A test's name as a file name: anything but letters, digits, '.', '_'
// and '-' becomes '-'.
std::string filename_of(std::string name)
{
    // The cast matters because isalnum is undefined for a negative char. Different names can meet
    // in one file name: "a/b" and "a b" both become "a-b".
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-')
            c = '-';
    return name;
}

} // namespace

::testing::AssertionResult same_screen(const platform::Framebuffer& actual, const platform::Framebuffer& expected,
                                       const std::string& name)
{
    int differing = 0;
    int firstx = -1, firsty = -1;
    for (int y = 0; y < platform::screen_height; ++y) {
        for (int x = 0; x < platform::screen_width; ++x) {
            if (actual.at(x, y) != expected.at(x, y)) {
                // Rows are scanned top down, so the first pixel is the leftmost one in the highest
                // differing row.
                if (differing++ == 0) {
                    firstx = x;
                    firsty = y;
                }
            }
        }
    }
    if (differing == 0)
        return ::testing::AssertionSuccess();

    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << differing << " pixels differ, the first at (" << firstx << ", " << firsty << "): actual colour "
            << int(actual.at(firstx, firsty)) << ", expected " << int(expected.at(firstx, firsty));
    const std::filesystem::path dir = BIG5VGA_PICTURE_FAILURES;
    // With an error_code, create_directories reports a file system error here instead of throwing
    // out of the comparison.
    std::error_code made;
    std::filesystem::create_directories(dir, made);
    std::string error;
    const std::pair<const char*, platform::Framebuffer> pictures[] = {
        {"-actual.png", actual}, {"-expected.png", expected}, {"-diff.png", difference(actual, expected)}};
    for (const auto& [suffix, screen] : pictures) {
        const std::string path = (dir / (filename_of(name) + suffix)).string();
        // When the directory failed, write_png is not tried, and error is still empty, so the
        // message comes from made.
        if (made || !platform::write_png(path, screen, &error))
            failure << "; could not write " << path << ": " << (made ? made.message() : error);
        else
            failure << "; see " << path;
    }
    return failure;
}

} // namespace testsupport
