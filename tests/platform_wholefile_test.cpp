#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/wholefile.hpp"
#include "tests/support/tempdir.hpp"
#include "text/quote.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;
using testsupport::Tmpfs;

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
// means holds the bytes, with the mode of the file it replaced or of a new
// file, links stay links,
// and no temporary file is left beside either.
TEST(WholeFile, WritesTheFileThatThePathFinallyMeans)
{
    struct Case {
        const char* what;
        std::function<fs::path(const fs::path& dir)> prepare; // returns the path to write
        const char* written;                                  // the file that ends up with the bytes
        mode_t mode = 0;                                      // its mode; 0: a new file's
    } cases[] = {
        {"a new file", [](const fs::path& d) { return d / "new.png"; }, "new.png"},
        {"an existing file",
         [](const fs::path& d) {
             testsupport::write_file(d / "old.png", "a longer old content");
             fs::permissions(d / "old.png", fs::perms::owner_read);
             return d / "old.png";
         },
         "old.png", 0400},
        {"a private file",
         [](const fs::path& d) {
             testsupport::write_file(d / "private.png", "old");
             chmod((d / "private.png").c_str(), 0600);
             return d / "private.png";
         },
         "private.png", 0600},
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
        {"a link to a private file",
         [](const fs::path& d) {
             testsupport::write_file(d / "real", "old");
             chmod((d / "real").c_str(), 0640);
             fs::create_symlink("real", d / "link");
             return d / "link";
         },
         "real", 0640},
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
        EXPECT_EQ(st.st_mode & 07777, c.mode ? c.mode : 0666 & ~umask_now());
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

// Makes the places a run writes to in dir, one of each kind that a run
// meets, and returns the paths to write.
std::vector<fs::path> places(const fs::path& dir)
{
    fs::create_directory(dir / "out");
    fs::create_directory(dir / "elsewhere");
    testsupport::write_file(dir / "out" / "old-2.png", "an earlier run's");
    chmod((dir / "out" / "old-2.png").c_str(), 0600);
    testsupport::write_file(dir / "elsewhere" / "target", "not the run's own");
    fs::create_symlink("../elsewhere/target", dir / "out" / "old-3.png");
    fs::create_symlink("../elsewhere/made", dir / "out" / "old-4.png");
    mkfifo((dir / "out" / "old-5.png").c_str(), 0644);
    std::vector<fs::path> paths;
    for (int n = 1; n <= 5; ++n)
        paths.push_back(dir / "out" / ("old-" + std::to_string(n) + ".png"));
    if (geteuid() == 0 && mknod((dir / "out" / "old-6.png").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        paths.push_back(dir / "out" / "old-6.png");
    return paths;
}

// Sets BIG5VGA_NO_TMPFILE for as long as it lives, when asked to.
class NoTmpfile {
public:
    explicit NoTmpfile(bool on)
    {
        if (on)
            setenv("BIG5VGA_NO_TMPFILE", "1", 1);
    }
    ~NoTmpfile() { unsetenv("BIG5VGA_NO_TMPFILE"); }
};

// Reads a FIFO for as long as it lives, so that writes to it go through.
class FifoReader {
public:
    explicit FifoReader(const fs::path& fifo)
        : fd_(open(fifo.c_str(), O_RDONLY | O_NONBLOCK)), keeper_(open(fifo.c_str(), O_WRONLY))
    {
    }
    ~FifoReader()
    {
        close(keeper_);
        close(fd_);
    }
    std::string drained()
    {
        std::string got;
        char buffer[4096];
        for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;)
            got.append(buffer, static_cast<std::size_t>(n));
        return got;
    }

private:
    int fd_, keeper_;
};

// A run that is undone leaves every path as it found it: new names go,
// replaced files come back with their bytes and modes, links stay links
// and their targets come back, FIFOs and devices stay. One that is kept
// leaves the new bytes and no hidden file. Both with O_TMPFILE and with
// hidden new names.
TEST(OutputRun, UndoneLeavesEveryPathAsFoundKeptLeavesNoBackup)
{
    for (const bool hidden : {false, true})
        for (const bool kept : {false, true}) {
            SCOPED_TRACE(std::string(hidden ? "hidden new names" : "O_TMPFILE") + (kept ? ", kept" : ", undone"));
            const NoTmpfile switched(hidden);
            TempDir dir;
            const std::vector<fs::path> paths = places(dir.path());
            FifoReader reader(dir.path() / "out" / "old-5.png");
            const auto before = testsupport::tree(dir.path());
            {
                platform::OutputRun run;
                std::string error;
                for (const fs::path& path : paths)
                    ASSERT_TRUE(run.write(path.string(), bytes_of("new " + path.filename().string()), &error))
                        << error;
                EXPECT_EQ(reader.drained(), "new old-5.png");
                if (kept)
                    run.keep();
                else
                    run.undo();
            }
            const auto after = testsupport::tree(dir.path());
            if (!kept) {
                EXPECT_EQ(after, before);
                continue;
            }
            EXPECT_EQ(after.at("out/old-1.png"), "file " + std::to_string(0666 & ~umask_now()) + " " +
                                                     std::to_string(geteuid()) + ":" + std::to_string(getegid()) +
                                                     " new old-1.png");
            EXPECT_EQ(after.at("out/old-2.png"), "file 384 " + std::to_string(geteuid()) + ":" +
                                                     std::to_string(getegid()) + " new old-2.png");
            EXPECT_EQ(testsupport::read_file(dir.path() / "elsewhere" / "target"), "new old-3.png");
            EXPECT_EQ(testsupport::read_file(dir.path() / "elsewhere" / "made"), "new old-4.png");
            for (const char* same : {"out/old-3.png", "out/old-4.png", "out/old-5.png"})
                EXPECT_EQ(after.at(same), before.at(same)) << same;
            for (const auto& [name, what] : after)
                EXPECT_EQ(name.find(".b5v-"), std::string::npos) << name;
        }
}

// A write that fails puts back what it changed at once and leaves the
// run's earlier writes to the run's end.
TEST(OutputRun, AFailedWriteChangesNothingAndTheRunIsUndoneAtItsEnd)
{
    TempDir dir;
    const Tmpfs small(dir.path() / "small", "size=64k");
    if (!small.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    testsupport::write_file(dir.path() / "small" / "a.bdf", "old a");
    testsupport::write_file(dir.path() / "small" / "b.png", "old b");
    const auto before = testsupport::tree(dir.path());
    {
        platform::OutputRun run;
        std::string error;
        ASSERT_TRUE(run.write((dir.path() / "small" / "a.bdf").string(), bytes_of("new a"), &error)) << error;
        EXPECT_FALSE(run.write((dir.path() / "small" / "b.png").string(), bytes_of(std::string(1 << 20, 'x')), &error));
        EXPECT_EQ(error, (dir.path() / "small" / "b.png").string() + ": No space left on device");
        EXPECT_EQ(testsupport::read_file(dir.path() / "small" / "a.bdf"), "new a");
        EXPECT_EQ(testsupport::read_file(dir.path() / "small" / "b.png"), "old b");
    }
    EXPECT_EQ(testsupport::tree(dir.path()), before);
}

// Names that count up in one folder cost a run nothing more each: after
// hundreds of them it holds no more descriptors than after one, and undo
// still removes them all.
TEST(OutputRun, NumberedNamesInOneFolderCostNothingEach)
{
    const auto open_descriptors = [] {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{});
    };
    TempDir dir;
    testsupport::write_file(dir.path() / "shot-1.png", "earlier");
    testsupport::write_file(dir.path() / "shot-2.png", "earlier");
    const auto before = testsupport::tree(dir.path());
    platform::OutputRun run;
    std::string error;
    ASSERT_TRUE(run.write((dir.path() / "shot-1.png").string(), bytes_of("1"), &error)) << error;
    const auto after_one = open_descriptors();
    for (int n = 2; n <= 400; ++n)
        ASSERT_TRUE(run.write((dir.path() / ("shot-" + std::to_string(n) + ".png")).string(), bytes_of("n"), &error))
            << error;
    // The replaced files and the new ones are two entries.
    EXPECT_LE(open_descriptors(), after_one + 1);
    run.undo();
    EXPECT_EQ(testsupport::tree(dir.path()), before);
}

// Every signal that ends the process, arriving while a run writes, leaves
// every path as it was; the signal then does what it did before: ends the
// program by the signal, or goes to the handler that was there first.
TEST(OutputRun, AnEndingSignalMidRunPutsEveryPathBack)
{
    static int chosen;
    std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT, SIGABRT, SIGPIPE,   SIGALRM, SIGTERM,  SIGUSR1,
                                SIGUSR2, SIGPOLL, SIGPROF, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPWR, SIGRTMIN + 2};
    for (const bool hidden : {false, true})
        for (const int signal_number : signals)
            for (const bool earlier_handler : {false, true}) {
                SCOPED_TRACE(std::string(strsignal(signal_number)) + (earlier_handler ? ", handled before" : "") +
                             (hidden ? ", hidden new names" : ""));
                const NoTmpfile switched(hidden);
                TempDir dir;
                testsupport::write_file(dir.path() / "x-1.png", "old");
                const auto before = testsupport::tree(dir.path());
                chosen = signal_number;
                const int status = in_child([&] {
                    signal(signal_number, SIG_DFL);
                    if (earlier_handler)
                        signal(signal_number, [](int) { _exit(42); });
                    platform::OutputRun run;
                    std::string error;
                    if (!run.write((dir.path() / "x-1.png").string(), bytes_of("new"), &error))
                        _exit(4);
                    platform::whole_file_test_hook = [](const char*) { raise(chosen); };
                    run.write((dir.path() / "x-2.png").string(), bytes_of("new"), &error);
                    _exit(3); // not reached: the signal ends the child first
                });
                if (earlier_handler) {
                    ASSERT_TRUE(WIFEXITED(status));
                    EXPECT_EQ(WEXITSTATUS(status), 42);
                } else {
                    ASSERT_TRUE(WIFSIGNALED(status));
                    EXPECT_EQ(WTERMSIG(status), signal_number);
                }
                EXPECT_EQ(testsupport::tree(dir.path()), before);
            }
}

// A file size limit (ulimit -f) ends a write by SIGXFSZ: nothing is left
// but what was there.
TEST(OutputRun, AFileSizeLimitLeavesEveryPathAsFound)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a file size limit is tried in the plain build: the sanitizer's own files meet it too";
#endif
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden new names" : "O_TMPFILE");
        const NoTmpfile switched(hidden);
        TempDir dir;
        testsupport::write_file(dir.path() / "big.png", "old");
        const auto before = testsupport::tree(dir.path());
        const int status = in_child([&] {
            signal(SIGXFSZ, SIG_DFL);
            const rlimit limit{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &limit);
            std::string error;
            platform::write_whole_file((dir.path() / "big.png").string(), bytes_of(std::string(1 << 16, 'x')), &error);
            _exit(3);
        });
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
        EXPECT_EQ(testsupport::tree(dir.path()), before);
    }
}

// Links are followed as the kernel follows them: in a sticky folder that
// anyone may write to, only one owned by the writer or the folder's owner.
// A link that another user planted there is refused in one line and its
// target kept; as root, a replaced file keeps its owner, group and mode.
TEST(OutputRun, LinksInStickyFoldersAndOwnersAsTheKernelWould)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to plant another user's link";
    const uid_t other = 65534; // nobody
    TempDir dir;
    const fs::path shared = dir.path() / "shared";
    fs::create_directory(shared);
    chmod(shared.c_str(), 01777);
    testsupport::write_file(dir.path() / "secret.conf", "root's");
    chmod((dir.path() / "secret.conf").c_str(), 0600);
    struct Case {
        const char* what;
        uid_t link_owner;
        uid_t folder_owner;
        bool followed;
    } cases[] = {
        {"another user's link", other, 0, false},
        {"the writer's own link", 0, 0, true},
        {"the folder owner's link", other, other, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path link = shared / "out.png";
        fs::remove(link);
        testsupport::write_file(dir.path() / "secret.conf", "root's");
        fs::create_symlink(dir.path() / "secret.conf", link);
        ASSERT_EQ(lchown(link.c_str(), c.link_owner, c.link_owner), 0);
        ASSERT_EQ(chown(shared.c_str(), c.folder_owner, c.folder_owner), 0);
        std::string error;
        EXPECT_EQ(platform::check_output_place(link.string(), &error), c.followed) << error;
        EXPECT_EQ(write(link, "a picture", &error), c.followed) << error;
        if (!c.followed) {
            EXPECT_EQ(error, link.string() + ": a link in a sticky folder that anyone may write to, owned by "
                                             "neither this user nor the folder's owner: not followed");
            EXPECT_EQ(testsupport::read_file(dir.path() / "secret.conf"), "root's");
        } else {
            EXPECT_EQ(testsupport::read_file(dir.path() / "secret.conf"), "a picture");
        }
        struct stat st;
        ASSERT_EQ(stat((dir.path() / "secret.conf").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }

    // Another user's file replaced by root stays that user's.
    const fs::path theirs = dir.path() / "theirs.png";
    testsupport::write_file(theirs, "old");
    ASSERT_EQ(chown(theirs.c_str(), other, other), 0);
    chmod(theirs.c_str(), 0640);
    std::string error;
    ASSERT_TRUE(write(theirs, "new", &error)) << error;
    struct stat st;
    ASSERT_EQ(stat(theirs.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, other);
    EXPECT_EQ(st.st_gid, other);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Outputs that name one file, by the same name or through a link, are
// told apart before anything is written.
TEST(OutputRun, OutputsThatNameOneFileAreFoundBeforeWriting)
{
    TempDir dir;
    const std::string a = (dir.path() / "x-15.bdf").string();
    const std::string b = (dir.path() / "x-24.bdf").string();
    fs::create_symlink("x-15.bdf", dir.path() / "alias");
    const std::string alias = (dir.path() / "alias").string();
    struct Case {
        std::vector<std::string> paths;
        const char* error; // nullptr: distinct
    } cases[] = {
        {{a, b, "-"}, nullptr},
        {{b, a, a}, "x-15.bdf and x-15.bdf"},
        {{a, b, alias}, "x-15.bdf and alias"},
    };
    for (const Case& c : cases) {
        std::string error;
        const bool distinct = platform::check_output_places(c.paths, &error);
        EXPECT_EQ(distinct, c.error == nullptr) << error;
        if (c.error) {
            std::string expected = c.error;
            const std::size_t and_at = expected.find(" and ");
            expected = (dir.path() / expected.substr(0, and_at)).string() + " and " +
                       (dir.path() / expected.substr(and_at + 5)).string() + " are one file";
            EXPECT_EQ(error, expected);
        }
    }
    EXPECT_EQ(testsupport::file_names(dir.path()), std::vector<std::string>{"alias"});
}

} // namespace

namespace {

// Paths in messages: as they are when plain, else in shell quotes that
// paste back as the same name, control characters escaped, so a message
// stays one line.
TEST(Quoted, PathsAreQuotedOnlyWhenTheyNeedIt)
{
    const struct {
        std::string name, shown;
    } cases[] = {
        {"/tmp/out-1.png", "/tmp/out-1.png"},
        {"a,b:c=d@e%f+g_h", "a,b:c=d@e%f+g_h"},
        {"\xE4\xB8\xAD.png", "\xE4\xB8\xAD.png"},
        {"", "''"},
        {"a b", "'a b'"},
        {"it's", "\"it's\""},
        {"it's $5", "'it'\\''s $5'"},
        {"a\nb", "'a'$'\\n''b'"},
        {"\ttab", "$'\\t''tab'"},
        {"end\x1b", "'end'$'\\033'"},
        // C1 controls, in UTF-8 and as lone bytes; UTF-8 whose continuation
        // bytes look like them (文 is E6 96 87) is plain.
        {"a\xC2\x9Bz", "'a'$'\\302\\233''z'"},
        {"\x9Bn", "$'\\233''n'"},
        {"\xE6\x96\x87.png", "\xE6\x96\x87.png"},
        {"\xE6\x96\x87 x\x1b", "'\xE6\x96\x87 x'$'\\033'"},
        {"x*", "'x*'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::quoted(c.name), c.shown) << c.name;
}

} // namespace
