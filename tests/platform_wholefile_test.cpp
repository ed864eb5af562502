#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/wholefile.hpp"
#include "tests/support/tempdir.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

bool write(const fs::path& path, const std::string& text, std::string* error)
{
    return platform::write_whole_file(path.string(), bytes_of(text), error);
}

std::set<std::string> names(const fs::path& dir)
{
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir))
        found.insert(entry.path().filename().string());
    return found;
}

mode_t umask_now()
{
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// A small tmpfs mounted over a fresh directory for as long as it lives;
// mounted() is false where the test may not mount one.
class Tmpfs {
public:
    Tmpfs(const fs::path& where, const char* options, unsigned long flags = 0) : where_(where)
    {
        fs::create_directory(where_);
        mounted_ = mount("tmpfs", where_.c_str(), "tmpfs", flags, options) == 0;
    }
    ~Tmpfs()
    {
        if (mounted_)
            umount(where_.c_str());
    }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;
    bool mounted() const { return mounted_; }

private:
    fs::path where_;
    bool mounted_ = false;
};

// Runs body in a child process and returns its wait status.
int in_child(const std::function<void()>& body)
{
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// Whatever path names on the way to a regular file, the file it finally
// means holds the bytes, with the mode of a new file, links stay links,
// and no temporary file is left beside either.
TEST(WholeFile, WritesTheFileThatThePathFinallyMeans)
{
    struct Case {
        const char* what;
        std::function<fs::path(const fs::path& dir)> prepare; // returns the path to write
        const char* written;                                  // the file that ends up with the bytes
    } cases[] = {
        {"a new file", [](const fs::path& d) { return d / "new.png"; }, "new.png"},
        {"an existing file",
         [](const fs::path& d) {
             testsupport::write_file(d / "old.png", "a longer old content");
             fs::permissions(d / "old.png", fs::perms::owner_read);
             return d / "old.png";
         },
         "old.png"},
        {"a link to a file",
         [](const fs::path& d) {
             testsupport::write_file(d / "real", "old");
             fs::create_symlink("real", d / "link");
             return d / "link";
         },
         "real"},
        {"a chain of links into another directory",
         [](const fs::path& d) {
             fs::create_directory(d / "sub");
             testsupport::write_file(d / "sub" / "real", "old");
             fs::create_symlink("sub/real", d / "middle");
             fs::create_symlink(d / "middle", d / "link");
             return d / "link";
         },
         "sub/real"},
        {"a dangling link",
         [](const fs::path& d) {
             fs::create_symlink("made-by-writing", d / "link");
             return d / "link";
         },
         "made-by-writing"},
        {"a 255-byte name", [](const fs::path& d) { return d / std::string(255, 'n'); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path path = c.prepare(dir.path());
        std::set<std::string> before = names(dir.path());
        std::string error;
        ASSERT_TRUE(write(path, "the new bytes", &error)) << error;
        const fs::path written = c.written ? dir.path() / c.written : path;
        EXPECT_EQ(testsupport::read_file(written), "the new bytes");
        struct stat st;
        ASSERT_EQ(lstat(written.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~umask_now());
        before.insert(written.filename().string());
        if (written.parent_path() == dir.path())
            EXPECT_EQ(names(dir.path()), before);
        else
            EXPECT_EQ(names(written.parent_path()), std::set<std::string>{written.filename().string()});
        EXPECT_TRUE(platform::check_output_place(path.string(), &error)) << error;
    }
}

// A device or a FIFO is written straight and stays what it was; a FIFO
// that nobody reads is refused at once instead of waited on.
TEST(WholeFile, DevicesAndFifosAreWrittenInPlace)
{
    TempDir dir;
    const fs::path null = dir.path() / "null";
    ASSERT_EQ(mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << "mknod: " << std::strerror(errno);
    std::string error;
    EXPECT_TRUE(write(null, "into nothing", &error)) << error;
    fs::create_symlink(null, dir.path() / "link-to-null");
    EXPECT_TRUE(write(dir.path() / "link-to-null", "through the link", &error)) << error;
    EXPECT_TRUE(fs::is_character_file(null));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link-to-null"));
    EXPECT_TRUE(platform::check_output_place(null.string(), &error)) << error;

    // A link to what a descriptor names: the pipe itself is written.
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    fs::create_symlink("/proc/self/fd/" + std::to_string(pipe_ends[1]), dir.path() / "link-to-pipe");
    EXPECT_TRUE(write(dir.path() / "link-to-pipe", "through the pipe", &error)) << error;
    close(pipe_ends[1]);
    char piped[64] = {};
    EXPECT_EQ(read(pipe_ends[0], piped, sizeof piped - 1), 16);
    close(pipe_ends[0]);
    EXPECT_STREQ(piped, "through the pipe");
    fs::remove(dir.path() / "link-to-pipe");

    const fs::path fifo = dir.path() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    EXPECT_TRUE(platform::check_output_place(fifo.string(), &error)) << error;
    EXPECT_FALSE(write(fifo, "nobody reads", &error));
    EXPECT_EQ(error, fifo.string() + ": a FIFO that no process is reading");

    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // A writer of our own, so that the reader never sees the end of the
    // FIFO before the writer under test has opened it.
    const int keeper = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(keeper, 0);
    fcntl(reader, F_SETFL, 0);
    const std::string big(200000, 'x'); // more than a pipe holds: the writer waits for the reader
    std::string got;
    std::thread drain([&] {
        char buffer[4096];
        for (ssize_t n; got.size() < big.size() && (n = read(reader, buffer, sizeof buffer)) > 0;)
            got.append(buffer, static_cast<std::size_t>(n));
    });
    EXPECT_TRUE(write(fifo, big, &error)) << error;
    drain.join();
    close(keeper);
    close(reader);
    EXPECT_EQ(got.size(), big.size());
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(names(dir.path()), (std::set<std::string>{"fifo", "link-to-null", "null"}));
}

// "-" is standard output, written straight.
TEST(WholeFile, DashIsStandardOutput)
{
    TempDir dir;
    const fs::path out = dir.path() / "out";
    const int status = in_child([&] {
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        dup2(fd, STDOUT_FILENO);
        std::string error;
        _exit(platform::write_whole_file("-", bytes_of("to standard output"), &error) ? 0 : 1);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(testsupport::read_file(out), "to standard output");
}

// Places that cannot be written are refused, with the path and the
// system's reason, before and while writing; nothing is left behind and
// what was there stays.
TEST(WholeFile, UnwritablePlacesSayWhy)
{
    TempDir dir;
    fs::create_directory(dir.path() / "a-directory");
    fs::create_symlink("loop", dir.path() / "loop");
    struct Case {
        fs::path path;
        const char* reason;
    } cases[] = {
        {dir.path() / "missing" / "x.png", "No such file or directory"},
        {dir.path() / "a-directory", "Is a directory"},
        {dir.path() / "loop", "Too many levels of symbolic links"},
        {dir.path() / std::string(256, 'n'), "File name too long"},
    };
    const std::set<std::string> before = names(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        std::string error;
        EXPECT_FALSE(platform::check_output_place(c.path.string(), &error));
        EXPECT_EQ(error, c.path.string() + ": " + c.reason);
        error.clear();
        EXPECT_FALSE(write(c.path, "bytes", &error));
        EXPECT_EQ(error, c.path.string() + ": " + c.reason);
    }
    EXPECT_EQ(names(dir.path()), before);
    EXPECT_TRUE(fs::is_empty(dir.path() / "a-directory"));
}

TEST(WholeFile, AReadOnlyDirectoryIsRefused)
{
    TempDir dir;
    const Tmpfs readonly(dir.path() / "ro", "size=64k", MS_RDONLY);
    if (!readonly.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    const fs::path path = dir.path() / "ro" / "x.png";
    std::string error;
    EXPECT_FALSE(platform::check_output_place(path.string(), &error));
    EXPECT_EQ(error, path.string() + ": Read-only file system");
    EXPECT_FALSE(write(path, "bytes", &error));
    EXPECT_EQ(error, path.string() + ": Read-only file system");
}

// A full disk is reported as such, the old file kept and no temporary left.
TEST(WholeFile, AFullDiskSaysSoAndKeepsTheOldFile)
{
    TempDir dir;
    const Tmpfs small(dir.path() / "small", "size=64k");
    if (!small.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    const fs::path path = dir.path() / "small" / "x.png";
    testsupport::write_file(path, "old");
    std::string error;
    EXPECT_FALSE(write(path, std::string(1 << 20, 'x'), &error));
    EXPECT_EQ(error, path.string() + ": No space left on device");
    EXPECT_EQ(testsupport::read_file(path), "old");
    EXPECT_EQ(names(path.parent_path()), std::set<std::string>{"x.png"});
}

// SIGINT, SIGTERM or SIGHUP while the temporary file is being written
// removes it; the signal then does what it did before: ends the program by
// the signal, or goes to the handler that was there first.
TEST(WholeFile, AnEndingSignalMidWriteLeavesNoTemporaryFile)
{
    static int chosen;
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP})
        for (const bool earlier_handler : {false, true}) {
            SCOPED_TRACE(std::string(strsignal(signal_number)) + (earlier_handler ? ", handled before" : ""));
            TempDir dir;
            const fs::path path = dir.path() / "x.png";
            testsupport::write_file(path, "old");
            chosen = signal_number;
            const int status = in_child([&] {
                signal(signal_number, SIG_DFL);
                if (earlier_handler)
                    signal(signal_number, [](int) { _exit(42); });
                platform::whole_file_test_hook = [](const char*) { raise(chosen); };
                std::string error;
                platform::write_whole_file(path.string(), bytes_of("new"), &error);
                _exit(3); // not reached: the signal ends the child first
            });
            if (earlier_handler) {
                ASSERT_TRUE(WIFEXITED(status));
                EXPECT_EQ(WEXITSTATUS(status), 42);
            } else {
                ASSERT_TRUE(WIFSIGNALED(status));
                EXPECT_EQ(WTERMSIG(status), signal_number);
            }
            EXPECT_EQ(names(dir.path()), std::set<std::string>{"x.png"});
            EXPECT_EQ(testsupport::read_file(path), "old");
        }
}

} // namespace
