#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/dosfile.hpp"
#include "tests/support/tempdir.hpp"

namespace {

using testsupport::TempDir;
using testsupport::write_file;

// What dosfopen opened, read back; "" when it opened nothing.
std::string opened(const char* dospath)
{
    std::FILE* file = dosfopen(dospath, "rb");
    if (!file)
        return "";
    std::string content;
    for (int c; (c = std::fgetc(file)) != EOF;)
        content += static_cast<char>(c);
    std::fclose(file);
    return content;
}

class DosFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        write_file(drive.path() / "et3" / "STDFONT.24", "upper");
        write_file(drive.path() / "Fonts" / "spcfont.15", "lower");
        write_file(drive.path() / "top.txt", "top");
        setenv("BIG5VGA_DRIVE_C", drive.str().c_str(), 1);
    }
    void TearDown() override { unsetenv("BIG5VGA_DRIVE_C"); }

    TempDir drive;
};

TEST_F(DosFile, ResolvesDrivePathsWithoutRegardToCase)
{
    struct Case {
        const char* path;
        const char* content;
    };
    const Case cases[] = {
        {"c:\\et3\\STDFONT.24", "upper"},
        {"C:\\ET3\\stdfont.24", "upper"},
        {"c:\\fonts\\SPCFONT.15", "lower"},
        {"c:\\FONTS\\SpcFont.15", "lower"},
        {"c:\\top.txt", "top"},
        {"\\TOP.TXT", "top"},                      // no drive: the root of C:
        {"c:/et3/stdfont.24", "upper"},            // DOS took slashes too
        {"c:\\et3\\\\.\\STDFONT.24", "upper"},     // empty and "." names
        {"c:\\fonts\\..\\et3\\STDFONT.24", "upper"},
        {"c:\\..\\..\\top.txt", "top"},            // never above the root
        {"c:\\et3\\STDFONT.15", ""},
        {"c:\\nowhere\\STDFONT.24", ""},
        {"d:\\et3\\STDFONT.24", ""},               // only drive C: exists
        {"c:\\", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(opened(c.path), c.content) << c.path;
}

TEST_F(DosFile, AnExactNameWinsOverOnesThatDifferInCase)
{
    write_file(drive.path() / "et3" / "stdfont.24", "second");
    EXPECT_EQ(opened("c:\\et3\\STDFONT.24"), "upper");
    EXPECT_EQ(opened("c:\\et3\\stdfont.24"), "second");
    // Neither is exact: the smaller host name, whatever the directory order.
    EXPECT_EQ(opened("c:\\et3\\StdFont.24"), "upper");
}

TEST_F(DosFile, DriveCIsTheCurrentDirectoryWhenUnset)
{
    unsetenv("BIG5VGA_DRIVE_C");
    char* here = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(drive.str().c_str()), 0);
    EXPECT_EQ(opened("c:\\et3\\stdfont.24"), "upper");
    EXPECT_EQ(opened("fonts\\SPCFONT.15"), "lower") << "a path without a drive is relative";
    ASSERT_EQ(chdir(here), 0);
    free(here);
}

TEST_F(DosFile, FailsWithErrnoLikeFopen)
{
    errno = 0;
    EXPECT_EQ(dosfopen("c:\\et3\\MISSING", "rb"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(dosfopen("c:\\ET3", "rb"), nullptr) << "a directory is no file";
    EXPECT_EQ(errno, EISDIR);
}

// Only regular files open; what else may stand under a name fails at once,
// with an errno that says so.
TEST_F(DosFile, OpensOnlyRegularFiles)
{
    const auto place = [this](const char* name) { return (drive.path() / "et3" / name).string(); };
    ASSERT_EQ(mkfifo(place("FIFO").c_str(), 0644), 0);
    ASSERT_EQ(symlink("FIFO", place("TOFIFO").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", place("DANGLING").c_str()), 0);
    ASSERT_EQ(symlink("STDFONT.24", place("TOFONT").c_str()), 0);
    const bool devices = mknod(place("ZERO").c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0;
    struct Case {
        const char* path;
        const char* mode;
        int error;
    };
    const Case cases[] = {
        {"c:\\et3\\fifo", "rb", ENXIO},
        {"c:\\et3\\fifo", "r+b", ENXIO},
        {"c:\\et3\\fifo", "wb", ENXIO},
        {"c:\\et3\\tofifo", "rb", ENXIO},
        {"c:\\et3\\dangling", "rb", ENOENT},
        {"c:\\et3", "wb", EISDIR},
        {"c:\\et3\\STDFONT.24\\x", "rb", ENOTDIR},
        {"c:\\et3\\STDFONT.24", "q", EINVAL},
        {"c:\\et3\\zero", "rb", devices ? ENXIO : ENOENT},
    };
    for (const Case& c : cases) {
        errno = 0;
        EXPECT_EQ(dosfopen(c.path, c.mode), nullptr) << c.path << " " << c.mode;
        EXPECT_EQ(errno, c.error) << c.path << " " << c.mode << ": " << std::strerror(errno);
    }
    EXPECT_EQ(opened("c:\\et3\\tofont"), "upper") << "a link to a regular file is one";
}

// A path that cannot be opened is named on standard error: the host path
// tried, as far as it was found, and why.
TEST_F(DosFile, SaysWhichHostFileItTried)
{
    const std::string prefix = std::string(program_invocation_short_name) + ": ";
    const std::string root = drive.str();
    const std::string variable = " (drive C: is BIG5VGA_DRIVE_C): ";
    const std::pair<const char*, std::string> cases[] = {
        {"c:\\ET3\\missing", "c:\\ET3\\missing is " + root + "/et3/missing" + variable + "No such file or directory"},
        {"c:\\nowhere\\deeper\\x", "c:\\nowhere\\deeper\\x is " + root + "/nowhere/deeper/x" + variable +
                                        "No such file or directory"},
        {"c:\\et3", "c:\\et3 is " + root + "/et3" + variable + "Is a directory"},
        {"c:\\", "c:\\ is " + root + variable + "Is a directory"},
        {"d:\\et3\\STDFONT.24", "d:\\et3\\STDFONT.24: only drive C: exists"},
    };
    for (const auto& [path, line] : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(dosfopen(path, "rb"), nullptr) << path;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), prefix + line + "\n") << path;
    }

    unsetenv("BIG5VGA_DRIVE_C");
    char* here = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(drive.str().c_str()), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(dosfopen("Fonts\\none", "rb"), nullptr);
    const std::string relative = testing::internal::GetCapturedStderr();
    ASSERT_EQ(chdir(here), 0);
    free(here);
    EXPECT_EQ(relative, prefix + "Fonts\\none is " + std::filesystem::canonical(drive.path()).string() +
                            "/Fonts/none (a path without a drive is in the current directory): " +
                            "No such file or directory\n");
}

// Other modes than reading reach the file as fopen would.
TEST_F(DosFile, WritesAndAppendsLikeFopen)
{
    const std::pair<const char*, const char*> cases[] = {{"wb", "new"}, {"ab", "uppernew"}, {"r+b", "newer"}};
    for (const auto& [mode, content] : cases) {
        write_file(drive.path() / "et3" / "STDFONT.24", "upper");
        std::FILE* file = dosfopen("c:\\et3\\stdfont.24", mode);
        ASSERT_NE(file, nullptr) << mode;
        EXPECT_EQ(std::fputs("new", file), 1) << mode;
        EXPECT_EQ(std::fclose(file), 0) << mode;
        EXPECT_EQ(testsupport::read_file(drive.path() / "et3" / "STDFONT.24"), content) << mode;
    }
}

} // namespace
