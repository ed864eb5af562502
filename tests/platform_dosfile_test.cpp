#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <string>

#include "platform/dosfile.hpp"
#include "tests/support/drivec.hpp"
#include "tests/support/tempdir.hpp"

namespace {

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
    }

    testsupport::DriveC drive;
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

} // namespace
