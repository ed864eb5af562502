/*
 * Drives dosfopen with DOS paths against a small host directory that stands for drive C:, filled
 * by the fixture before each test. One group of tests checks which host file a path reaches: case,
 * slashes, dots, and the current directory when BIG5VGA_DRIVE_C is unset. Another checks refusals,
 * by their errno and by the line written to standard error. The rest treat the stream itself as
 * the subject and compare its reads, seeks and writes with what stdio gives for the same file.
 * Errno, the environment and the working directory belong to the process, so tests set or clear
 * them right before the calls that depend on them.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/dosfile.hpp"
#include "tests/support/drivec.hpp"
#include "tests/support/tempdir.hpp"

namespace {

using testsupport::write_file;

// What dosfopen opened, read back; "" when it opened nothing.
std::string opened(const char* dospath)
{
    // A failed open and an empty file both give "", so a file that should be found needs some
    // content for its case to prove anything.
    std::FILE* file = dosfopen(dospath, "rb");
    if (!file)
        return "";
    std::string content;
    // The result is kept in an int because a char could not tell the byte 0xFF from EOF.
    for (int c; (c = std::fgetc(file)) != EOF;)
        content += static_cast<char>(c);
    std::fclose(file);
    return content;
}

class DosFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Directory and file names differ in case from each other, so a lookup has to match each
        // part of the path by itself. The contents differ too, which lets the text read back tell
        // which file was opened.
        write_file(drive.path() / "et3" / "STDFONT.24", "upper");
        write_file(drive.path() / "Fonts" / "spcfont.15", "lower");
        write_file(drive.path() / "top.txt", "top");
    }

    // A member is built before SetUp runs and destroyed after the test body, so the directory is
    // there for the whole test.
    testsupport::DriveC drive;
};

TEST_F(DosFile, ResolvesDrivePathsWithoutRegardToCase)
{
    struct Case {
        const char* path;
        const char* content;
    };
    // An empty content means that the open must fail. The ".." rows work on the names in turn:
    // fonts\..\et3 enters fonts, drops it again and goes on to et3, while a ".." at the root stays
    // at the root, so ..\..\top.txt is still top.txt.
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
    // Now two names differ in case alone, which takes a host file system that tells case apart.
    // For StdFont.24 neither matches exactly, and since 'S' (0x53) sorts before 's' (0x73),
    // STDFONT.24 is the smaller name and "upper" is expected.
    write_file(drive.path() / "et3" / "stdfont.24", "second");
    EXPECT_EQ(opened("c:\\et3\\STDFONT.24"), "upper");
    EXPECT_EQ(opened("c:\\et3\\stdfont.24"), "second");
    // Neither is exact: the smaller host name, whatever the directory order.
    EXPECT_EQ(opened("c:\\et3\\StdFont.24"), "upper");
}

TEST_F(DosFile, DriveCIsTheCurrentDirectoryWhenUnset)
{
    unsetenv("BIG5VGA_DRIVE_C");
    // With a null buffer glibc allocates the string itself, so it has to be freed below.
    char* here = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(drive.str().c_str()), 0);
    EXPECT_EQ(opened("c:\\et3\\stdfont.24"), "upper");
    EXPECT_EQ(opened("fonts\\SPCFONT.15"), "lower") << "a path without a drive is relative";
    // The working directory is shared by the whole process, so it is put back before the fixture's
    // drive goes away.
    ASSERT_EQ(chdir(here), 0);
    free(here);
}

TEST_F(DosFile, FailsWithErrnoLikeFopen)
{
    // A successful call need not reset errno, so it is cleared before each open; otherwise a value
    // left from earlier could satisfy the check.
    errno = 0;
    EXPECT_EQ(dosfopen("c:\\et3\\MISSING", "rb"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    // On Linux a plain fopen for reading accepts a directory and only the first read fails, so
    // this refusal has to be made by dosfopen itself.
    EXPECT_EQ(dosfopen("c:\\ET3", "rb"), nullptr) << "a directory is no file";
    EXPECT_EQ(errno, EISDIR);
}

// Only regular files open; what else may stand under a name fails at once,
// with an errno that says so.
TEST_F(DosFile, OpensOnlyRegularFiles)
{
    const auto place = [this](const char* name) { return (drive.path() / "et3" / name).string(); };
    // Nobody holds the other end of this FIFO. An ordinary open for reading would block until a
    // writer came, so a regression here may show as a hang and not as a failed check.
    ASSERT_EQ(mkfifo(place("FIFO").c_str(), 0644), 0);
    // A relative link target is resolved from the link's own directory, so these names refer to
    // et3.
    ASSERT_EQ(symlink("FIFO", place("TOFIFO").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", place("DANGLING").c_str()), 0);
    ASSERT_EQ(symlink("STDFONT.24", place("TOFONT").c_str()), 0);
    // Making a device node takes privilege. Where it is refused the name does not exist, and the
    // last row then expects ENOENT in place of ENXIO.
    const bool devices = mknod(place("ZERO").c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0;
    struct Case {
        const char* path;
        const char* mode;
        int error;
    };
    // The rows ask in lower case for names made in upper case, so the kind of file is judged after
    // the lookup. STDFONT.24\x uses a file as a directory, and mode "q" is refused although the
    // file itself would open.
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
    // The part that was found appears in its host spelling and the rest as it was typed:
    // ET3\missing becomes et3/missing, while nothing of nowhere\deeper\x is found. Drive D: has no
    // host path, so its line gives only the reason.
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
        // Fetching the text also ends the capture, which must happen before the next one starts.
        // Comparing the whole text also proves that nothing else was printed.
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
    // The current directory is reported with its links resolved, whereas the drive's own path may
    // run through one, hence the canonical form.
    EXPECT_EQ(relative, prefix + "Fonts\\none is " + std::filesystem::canonical(drive.path()).string() +
                            "/Fonts/none (a path without a drive is in the current directory): " +
                            "No such file or directory\n");
}

// Other modes than reading reach the file as fopen would.
TEST_F(DosFile, WritesAndAppendsLikeFopen)
{
    // Each mode starts from "upper" and writes "new": "wb" truncates first, "ab" adds at the end,
    // and "r+b" overwrites three bytes and keeps "er", which gives "newer".
    const std::pair<const char*, const char*> cases[] = {{"wb", "new"}, {"ab", "uppernew"}, {"r+b", "newer"}};
    for (const auto& [mode, content] : cases) {
        write_file(drive.path() / "et3" / "STDFONT.24", "upper");
        std::FILE* file = dosfopen("c:\\et3\\stdfont.24", mode);
        ASSERT_NE(file, nullptr) << mode;
        // The standard promises just a non-negative result; 1 is what glibc returns.
        EXPECT_EQ(std::fputs("new", file), 1) << mode;
        // Closing flushes the buffer, so the file can be read back only after this.
        EXPECT_EQ(std::fclose(file), 0) << mode;
        EXPECT_EQ(testsupport::read_file(drive.path() / "et3" / "STDFONT.24"), content) << mode;
    }
}

// A stream for reading behaves as fopen's does on the same file, call for
// call: fseek anywhere (past the end succeeds, before the start fails),
// ftell, short reads at the end and none past it, the end-of-file flag,
// and no writing. Random calls on files of several sizes, side by side.
TEST_F(DosFile, AStreamForReadingActsAsAFileDoes)
{
    // A fixed seed repeats the same calls on each run, so the size and call number in a failure's
    // trace lead back to it.
    std::mt19937 random(7);
    for (const int size : {0, 1, 72, 1000, 5000}) {
        std::string bytes(static_cast<std::size_t>(size), '\0');
        for (char& b : bytes)
            b = static_cast<char>(random());
        write_file(drive.path() / "et3" / "STDFONT.24", bytes);
        std::FILE* real = std::fopen((drive.path() / "et3" / "STDFONT.24").c_str(), "rb");
        std::FILE* dos = dosfopen("c:\\et3\\STDFONT.24", "rb");
        ASSERT_NE(real, nullptr);
        ASSERT_NE(dos, nullptr);
        // Offsets reach beyond both ends: for size 72 they run from -146 to 146, and for the empty
        // file still from -2 to 2.
        std::uniform_int_distribution<long> offset(-2 * size - 2, 2 * size + 2);
        // Calls 0 and 1 are both seeks, so about two calls in seven move the position.
        std::uniform_int_distribution<int> call(0, 6), length(0, 300);
        for (int i = 0; i < 3000; ++i) {
            SCOPED_TRACE("size " + std::to_string(size) + ", call " + std::to_string(i));
            switch (call(random)) {
            case 0:
            case 1: {
                const long at = offset(random);
                const int whence = std::vector{SEEK_SET, SEEK_CUR, SEEK_END}[random() % 3];
                errno = 0;
                const int expected = std::fseek(real, at, whence);
                // Saved at once, since errno is cleared again for the second stream.
                const int expected_errno = errno;
                errno = 0;
                ASSERT_EQ(std::fseek(dos, at, whence), expected) << at << " from " << whence;
                ASSERT_EQ(errno, expected_errno);
                break;
            }
            case 2: {
                const std::size_t n = static_cast<std::size_t>(length(random));
                std::vector<char> want(n), got(n);
                const std::size_t expected = std::fread(want.data(), 1, n, real);
                ASSERT_EQ(std::fread(got.data(), 1, n, dos), expected);
                ASSERT_EQ(std::string(got.data(), expected), std::string(want.data(), expected));
                break;
            }
            case 3: ASSERT_EQ(std::fgetc(dos), std::fgetc(real)); break;
            case 4: ASSERT_EQ(std::ftell(dos), std::ftell(real)); break;
            // Writing to a read stream writes nothing and sets its error flag, which seeking does
            // not clear. Without the clearerr case the flag would stay set after the first such
            // call and later checks of it would prove little.
            case 5: ASSERT_EQ(std::fwrite("x", 1, 1, dos), std::fwrite("x", 1, 1, real)); break;
            case 6:
                std::clearerr(real);
                std::clearerr(dos);
                break;
            }
            // feof and ferror promise only zero or nonzero, so truth values are compared and not
            // the numbers.
            ASSERT_EQ(std::feof(dos) != 0, std::feof(real) != 0);
            ASSERT_EQ(std::ferror(dos) != 0, std::ferror(real) != 0);
        }
        EXPECT_EQ(std::fclose(dos), 0);
        EXPECT_EQ(std::fclose(real), 0);
        EXPECT_EQ(testsupport::read_file(drive.path() / "et3" / "STDFONT.24"), bytes) << "written to";
    }
}

// A file too large to hold in memory is read from disk as it goes: a
// sparse one here, larger than any font file by far.
TEST_F(DosFile, AHugeFileStillReads)
{
    const std::filesystem::path huge = drive.path() / "et3" / "HUGE";
    const long length = (long{1} << 26) + 5;
    write_file(huge, "head");
    // Growing the file leaves a hole that reads as zeros, so its 67,108,869 bytes take almost no
    // disk space.
    std::filesystem::resize_file(huge, static_cast<std::uintmax_t>(length));
    {
        // "r+b" keeps the content; "wb" would cut the file back to nothing.
        std::FILE* end = std::fopen(huge.c_str(), "r+b");
        ASSERT_NE(end, nullptr);
        ASSERT_EQ(std::fseek(end, -4, SEEK_END), 0);
        ASSERT_EQ(std::fputs("tail", end), 1);
        ASSERT_EQ(std::fclose(end), 0);
    }
    std::FILE* file = dosfopen("c:\\et3\\huge", "rb");
    ASSERT_NE(file, nullptr);
    // The fifth byte stays zero and ends each string.
    char head[5] = {}, tail[5] = {};
    EXPECT_EQ(std::fread(head, 1, 4, file), 4u);
    ASSERT_EQ(std::fseek(file, -4, SEEK_END), 0);
    // Eight bytes are asked for with four left, so the short count at the end of the file is
    // checked as well.
    EXPECT_EQ(std::fread(tail, 1, 8, file), 4u);
    EXPECT_EQ(std::string(head) + tail, "headtail");
    EXPECT_EQ(std::ftell(file), length);
    EXPECT_EQ(std::fclose(file), 0);
}

} // namespace
