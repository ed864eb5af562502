// The tools, run as a user runs them, answer in one voice: the same help
// and version options, the same wording and status for a usage error, and
// a failed write of what they print is a failure.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/program.hpp"
#include "tests/support/tempdir.hpp"

namespace {

using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::TempDir;

// Each name is both the program to run and the prefix its messages must carry.
const char* const tools[] = {"big5vga-type", "big5vga-mkfont", "big5vga-export"};

RunResult run(const std::string& tool, const std::vector<std::string>& args)
{
    RunOptions o;
    o.args = args;
    return testsupport::run_program(testsupport::program_path(tool), o);
}

TEST(ToolVoice, HelpAndVersionAreTheSameInBoth)
{
    for (const std::string tool : tools) {
        SCOPED_TRACE(tool);
        const RunResult h = run(tool, {"-h"});
        const RunResult help = run(tool, {"--help"});
        EXPECT_EQ(h.status, 0);
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(h.out, help.out);
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the help begins with the usage line.
        EXPECT_EQ(help.out.rfind("Usage: " + tool + " [OPTIONS]", 0), 0u) << help.out;
        for (const char* word : {"-h, --help", "--version", "--quiet", "Exit status"})
            EXPECT_NE(help.out.find(word), std::string::npos) << word;
        EXPECT_EQ(help.err, "");

        const RunResult version = run(tool, {"--version"});
        EXPECT_EQ(version.status, 0);
        // The pattern must match the whole output: the name, three numbers with dots between them
        // and one line feed.
        EXPECT_TRUE(std::regex_match(version.out, std::regex(tool + " [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;
        EXPECT_EQ(version.err, "");
    }
}

TEST(ToolVoice, AUsageErrorIsOneLineNamingTheOptionAndStatusTwo)
{
    for (const std::string tool : tools) {
        SCOPED_TRACE(tool);
        // The option that lacks its value stands last, so there is no argument it could take. Its
        // name depends on the tool: --output for big5vga-type, --sheet for the other two.
        const struct {
            std::vector<std::string> args;
            std::string line;
        } cases[] = {
            {{"--bogus", "x"}, "unknown option '--bogus'"},
            {{"--bogus=1", "x"}, "unknown option '--bogus'"},
            {{"-x", "x"}, "unknown option '-x'"},
            {{"--quiet=yes", "x"}, "option '--quiet' takes no value"},
            {{"x", tool == "big5vga-type" ? "--output" : "--sheet"},
             std::string("option '") + (tool == "big5vga-type" ? "--output" : "--sheet") + "' needs a value"},
        };
        for (const auto& c : cases) {
            const RunResult r = run(tool, c.args);
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, tool + ": " + c.line + " (try --help)\n");
        }
    }
}

// Whether text, written to a terminal, holds anything the terminal would
// act on other than the line ends between messages: a C0 control, DEL, or
// a C1 control in UTF-8 or in 8-bit form.
bool holds_controls(const std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n') || c == 0x7F || (c >= 0x80 && c <= 0x9F && (i == 0 || text[i - 1] == '\xC2')))
            return true;
    }
    return false;
}

// What a command line says goes back into the tools' messages with its
// controls written out, as the notes of skipped sequences write them, and
// a path in quoted()'s form: a hostile argument neither acts on the user's
// terminal nor breaks the message's line.
TEST(ToolVoice, AnArgumentEchoedInAMessageCannotSpeakToTheTerminal)
{
    const std::string title = "\x1b]0;owned\x07";
    const std::string clear = "\x1b[2J\x1b[6n";
    const std::string clipboard = "\x1b]52;c;aGk\x07\xC2\x9BJ";
    const struct {
        std::string tool;
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {"big5vga-type", {"--bogus" + title, "x"}, "unknown option '--bogusESC]0;owned^G'"},
        {"big5vga-mkfont", {"--bogus" + clear}, "unknown option '--bogusESC[2JESC[6n'"},
        {"big5vga-export", {"--bogus" + clipboard}, "unknown option '--bogusESC]52;c;aGk^G\\x9BJ'"},
        {"big5vga-term", {"--bogus" + title}, "unknown option '--bogusESC]0;owned^G'"},
        {"big5vga-type", {"--x", clear}, "--x takes a whole number from -32768 to 32767, not 'ESC[2JESC[6n'"},
        {"big5vga-type", {"--from", title}, "not 'ESC]0;owned^G'"},
        {"big5vga-term", {"--encoding", clipboard}, "not 'ESC]52;c;aGk^G\\x9BJ'"},
        // A path keeps quoted()'s form, which pastes back into a shell.
        {"big5vga-type", {"/nonexistent/" + clear}, "'/nonexistent/'$'\\033''[2J'$'\\033''[6n'"},
        {"big5vga-term", {"--play", "/nonexistent/" + title}, "'/nonexistent/'$'\\033'']0;owned'$'\\a'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool + " " + testing::PrintToString(c.args));
        const RunResult r = run(c.tool, c.args);
        EXPECT_NE(r.status, 0);
        EXPECT_FALSE(holds_controls(r.err)) << testing::PrintToString(r.err);
        EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

// Standard output on a device that takes no byte, as /dev/full does: one
// made in a temporary directory, never /dev itself.
TEST(ToolVoice, AFailedWriteOfHelpOrVersionIsAFailure)
{
    TempDir dir;
    const std::string full = (dir.path() / "full").string();
    // Device 1,7 is the number Linux gives /dev/full: it opens for writing, but each write fails
    // for want of space, hence the message expected below.
    ASSERT_EQ(mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0) << "mknod needs root";
    const std::string errors = (dir.path() / "errors").string();
    for (const std::string tool : tools)
        for (const char* option : {"--help", "--version"}) {
            SCOPED_TRACE(tool + " " + option);
            // run() hands standard output back as a string; here it has to be the device itself,
            // so the child is set up by hand.
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                const int out = open(full.c_str(), O_WRONLY);
                // Truncating drops the message of the run before, so the comparison sees one run's
                // text.
                const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                // 126 for a failed setup and 127 for a failed exec both differ from the 1 expected
                // of the tool. _exit ends the child without running the exit handlers it inherited
                // from the test program.
                if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
                    _exit(126);
                const std::string path = testsupport::program_path(tool);
                execl(path.c_str(), path.c_str(), option, static_cast<char*>(nullptr));
                _exit(127);
            }
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            // A child killed by a signal has no exit status to compare.
            ASSERT_TRUE(WIFEXITED(status));
            // A failed write ends with 1, apart from the 2 of a usage error.
            EXPECT_EQ(WEXITSTATUS(status), 1);
            EXPECT_EQ(testsupport::read_file(errors),
                      tool + ": cannot write standard output: No space left on device\n");
        }
}

} // namespace
