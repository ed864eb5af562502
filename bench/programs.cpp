/*
 * Starts other programs with files as their standard streams, waits for them, and turns the way
 * they ended into success or a line of error. runprogram rests on spawnandwait; when a peak is
 * wanted it starts this same executable again, and measuredrun in that fresh process starts the
 * program, writes the peak to a file and ends as the program did. runprogram reads that file after
 * the wait, so the exit status and the peak travel by separate ways. ScratchDir holds a temporary
 * directory for as long as the object lives.
 */
#include "bench/programs.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace bench {

bool spawnandwait(const std::string& program, const std::vector<std::string>& argv,
                  const std::vector<std::string>& environment, const std::string& input, const std::string& output,
                  int* status, std::string* error)
{
    std::vector<std::string> envstrings;
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        // The comparison takes in the '=', so setting "TERM=x" replaces "TERM=y" but leaves
        // "TERMINFO=z" alone. Each entry must hold a '=' for this.
        for (const std::string& set : environment)
            replaced = replaced || std::strncmp(*e, set.c_str(), set.find('=') + 1) == 0;
        if (!replaced)
            envstrings.emplace_back(*e);
    }
    envstrings.insert(envstrings.end(), environment.begin(), environment.end());
    // The pointers are taken only once envstrings is complete, since a growing vector would move
    // its strings and leave them dangling.
    std::vector<char*> envp;
    for (std::string& e : envstrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Errors share the open file of standard output, and so its offset: the two streams follow
    // each other instead of overwriting. It must come after the open of descriptor 1.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid;
    // posix_spawn does not search PATH, so argv[0] must be a path. It returns the error number
    // instead of setting errno, hence strerror(failed) below.
    const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        *error = "cannot run " + program + ": " + std::strerror(failed);
        return false;
    }
    while (waitpid(pid, status, 0) < 0)
        if (errno != EINTR) {
            *error = "cannot wait for " + program + ": " + std::strerror(errno);
            return false;
        }
    return true;
}

bool runprogram(const std::string& program, const std::vector<std::string>& arguments,
                const std::vector<std::pair<std::string, std::string>>& environment, const std::string& input,
                const std::string& output, std::string* error, long* peak)
{
    std::vector<std::string> sets;
    for (const auto& [name, value] : environment)
        sets.push_back(name + "=" + value);
    std::string peakfile;
    std::vector<std::string> argv;
    if (peak) {
        peakfile = output + ".peak";
        argv = {"/proc/self/exe", measuredflag, peakfile};
    }
    argv.push_back(program);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    int status = 0;
    if (!spawnandwait(program, argv, sets, input, output, &status, error))
        return false;
    if (peak) {
        *peak = 0;
        // A peak file that is absent or unreadable gives a peak of 0 and does not fail the run.
        if (std::FILE* f = std::fopen(peakfile.c_str(), "r")) {
            if (std::fscanf(f, "%ld", peak) != 1)
                *peak = 0;
            std::fclose(f);
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    // Its first line of output usually says why.
    std::string said;
    if (std::FILE* log = std::fopen(output.c_str(), "r")) {
        char line[200];
        if (std::fgets(line, sizeof line, log))
            said = line;
        std::fclose(log);
    }
    if (!said.empty() && said.back() == '\n')
        said.pop_back();
    *error = program + (WIFEXITED(status) ? " exited with status " + std::to_string(WEXITSTATUS(status))
                                          : " ended by signal " + std::to_string(WTERMSIG(status))) +
             (said.empty() ? "" : ": " + said);
    return false;
}

int measuredrun(int argc, char** argv)
{
    // argv holds this program, the flag, the peak file and then the program to run, so four
    // entries are the least.
    if (argc < 4)
        return 2;
    const pid_t pid = fork();
    if (pid < 0)
        return 127;
    if (pid == 0) {
        execv(argv[3], argv + 3);
        _exit(127);
    }
    int status = 0;
    struct rusage usage{};
    // wait4 gives the usage of this one child along with its status; on Linux ru_maxrss is in KiB.
    while (wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR)
            return 127;
    if (std::FILE* f = std::fopen(argv[2], "w")) {
        std::fprintf(f, "%ld\n", usage.ru_maxrss);
        std::fclose(f);
    }
    // Dying by the same signal lets runprogram see "ended by signal" as if it had started the
    // program itself. The default action is put back first, so that raise ends this process.
    if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        raise(WTERMSIG(status));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}

ScratchDir::ScratchDir()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/big5vga-bench-XXXXXX";
    // mkdtemp fills in the X's in place, so pattern is the real name afterwards; on failure path_
    // stays empty and the destructor removes nothing.
    if (mkdtemp(pattern.data()))
        path_ = pattern;
}

ScratchDir::~ScratchDir()
{
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

} // namespace bench
