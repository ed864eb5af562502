/*
 * Starts programs with a chosen environment, resource limits and redirected streams, and collects
 * their output and how they ended. run_program does this in one call, serving the pipes from a
 * poll loop, while Spawned leaves the program running between calls and reads its output files
 * back in finish(). Both fork and hand the child to exec_child. Both also set SIGPIPE to ignored
 * in the calling process and leave it so.
 */
#include "tests/support/program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace testsupport {

std::string program_path(const std::string& name) { return std::string(BIG5VGA_BUILD_DIR) + "/" + name; }

namespace {

std::vector<std::string> child_environment(const RunOptions& options)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        // Names in options.env are dropped even when they are to be set, so that the new value
        // below is not a second entry for the same name.
        if (name.rfind("BIG5VGA_", 0) == 0 || options.env.count(name))
            continue;
        env.push_back(entry);
    }
    for (const auto& [name, value] : options.env)
        if (value)
            env.push_back(name + "=" + *value);
    return env;
}

// In the child: standard streams from the given descriptors, then the program.
[[noreturn]] void exec_child(const std::string& path, const RunOptions& options, int in, int out, int err)
{
    std::vector<std::string> args{path};
    args.insert(args.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    // argv and envp point into the strings of args and env, so neither vector may change once the
    // pointers are taken.
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = child_environment(options);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // The copies at 0, 1 and 2 do not inherit close-on-exec, so they survive execve while the
    // O_CLOEXEC pipe ends are closed by it.
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // A failed preparation ends as status 126 and a failed execve as 127. _exit keeps the child
    // from flushing stdio buffers copied from the parent.
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0)
        _exit(126);
    // Soft and hard limits are equal, so an unprivileged program cannot raise its own.
    const rlimit memory{options.memory_limit, options.memory_limit};
    if (options.memory_limit != 0 && setrlimit(RLIMIT_AS, &memory) != 0)
        _exit(126);
    const rlimit file{options.file_limit, options.file_limit};
    if (options.file_limit != 0 && setrlimit(RLIMIT_FSIZE, &file) != 0)
        _exit(126);
    // An ignored signal stays ignored across execve, so the default action has to be restored
    // before it.
    if (options.default_sigpipe)
        signal(SIGPIPE, SIG_DFL);
    execve(path.c_str(), argv.data(), envp.data());
    _exit(127);
}

} // namespace

RunResult run_program(const std::string& path, const RunOptions& options)
{
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
        throw std::runtime_error("pipe failed");


    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0)
        exec_child(path, options, in[0], out[1], err[1]);
    // While the parent held the write ends of out and err, its reads would never see end of file.
    close(in[0]);
    close(out[1]);
    close(err[1]);

    // The child may stop reading early: a broken pipe is not our failure.
    signal(SIGPIPE, SIG_IGN);
    RunResult result;
    std::size_t written = 0;
    if (options.input.empty()) {
        close(in[1]);
        in[1] = -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
    // Counts the outputs not yet at end of file. The loop ends when both are, even if some input
    // is still unsent.
    int open_outputs = 2;
    while (open_outputs > 0) {
        // A closed descriptor is -1 here, which poll passes over with revents 0.
        pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // What was read so far is kept, and the wait below then normally reports SIGKILL as the
        // signal.
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        if (poll(fds, in[1] >= 0 ? 3 : 2, static_cast<int>(left.count())) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                (i == 0 ? out[0] : err[0]) = -1;
                --open_outputs;
            }
        }
        if (in[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            // A short write resumes from written. A failed one closes the input but goes on
            // collecting output.
            const ssize_t n = write(in[1], options.input.data() + written, options.input.size() - written);
            if (n > 0)
                written += static_cast<std::size_t>(n);
            if (n < 0 || written == options.input.size()) {
                close(in[1]);
                in[1] = -1;
            }
        }
    }
    for (int fd : {in[1], out[0], err[0]})
        if (fd >= 0)
            close(fd);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

Spawned::Spawned(const std::string& path, const RunOptions& options) : timeout_(options.timeout_seconds)
{
    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char dir[] = "/tmp/big5vga-spawn-XXXXXX";
    if (!mkdtemp(dir))
        throw std::runtime_error("mkdtemp failed");
    outpath_ = std::string(dir) + "/out";
    errpath_ = std::string(dir) + "/err";
    int in[2];
    if (pipe2(in, O_CLOEXEC))
        throw std::runtime_error("pipe failed");


    signal(SIGPIPE, SIG_IGN);
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        const int out = open(outpath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errpath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        exec_child(path, options, in[0], out, err);
    }
    // With the read end open here, writes after the program's end would fill the pipe instead of
    // failing.
    close(in[0]);
    input_ = in[1];
}

Spawned::~Spawned()
{
    // Once reaped, the process id may belong to another process, so it must not be signalled.
    if (!reaped_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close_input();
    unlink(outpath_.c_str());
    unlink(errpath_.c_str());
    // rmdir needs an empty directory, so both files are unlinked first.
    rmdir(outpath_.substr(0, outpath_.rfind('/')).c_str());
}

void Spawned::write_input(const std::string& bytes)
{
    std::size_t done = 0;
    // Waits while the pipe is full, and gives up without a report once the program no longer
    // reads.
    while (input_ >= 0 && done < bytes.size()) {
        const ssize_t n = write(input_, bytes.data() + done, bytes.size() - done);
        if (n <= 0 && errno != EINTR)
            break;
        if (n > 0)
            done += static_cast<std::size_t>(n);
    }
}

void Spawned::close_input()
{
    if (input_ >= 0)
        close(input_);
    // The -1 makes a second call do nothing; finish() and the destructor both call this.
    input_ = -1;
}

void Spawned::send_signal(int signal_number)
{
    if (pid_ > 0 && !reaped_)
        kill(pid_, signal_number);
}

bool Spawned::ended_within(double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Checks every 10 ms, and at least once even for 0 seconds. The exit status is kept in status_
    // for finish().
    while (!reaped_) {
        const pid_t r = waitpid(pid_, &status_, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        usleep(10000);
    }
    return reaped_;
}

RunResult Spawned::finish()
{
    // The input is closed only after this wait, so a program that reads to end of file needs
    // close_input() first, or it runs until the timeout and is killed.
    if (!ended_within(timeout_)) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
        reaped_ = true;
    }
    close_input();
    RunResult result;
    if (WIFEXITED(status_))
        result.status = WEXITSTATUS(status_);
    else if (WIFSIGNALED(status_))
        result.signal = WTERMSIG(status_);
    for (auto [path, text] : {std::pair{&outpath_, &result.out}, std::pair{&errpath_, &result.err}}) {
        const int fd = open(path->c_str(), O_RDONLY);
        char buffer[4096];
        for (ssize_t n; fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0;)
            text->append(buffer, static_cast<std::size_t>(n));
        if (fd >= 0)
            close(fd);
    }
    return result;
}

long cpu_ticks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The name may itself contain a parenthesis, as in "7 (a) b) S", so the last one is sought.
    const std::size_t name_end = all.rfind(')');
    if (name_end == std::string::npos)
        return -1;
    // After the name in parentheses: field 3 on; utime and stime are 14 and 15.
    std::istringstream fields(all.substr(name_end + 2));
    std::string field;
    long ticks = 0;
    // i follows the field numbers of the stat file, so the first field read, the state, is 3.
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15)
            ticks += std::stol(field);
    return ticks;
}

} // namespace testsupport
