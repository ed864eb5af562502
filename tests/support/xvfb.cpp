#include "tests/support/xvfb.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <sstream>

namespace testsupport {
namespace {

namespace fs = std::filesystem;

} // namespace

std::string find_tool(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return "";
}

Xvfb::Xvfb(const fs::path& log)
{
    const std::string server = find_tool("Xvfb");
    if (server.empty())
        return;
    std::mt19937 random(std::random_device{}());
    for (int attempt = 0; attempt < 10 && display_.empty(); ++attempt)
        start(server, log, std::uniform_int_distribution<int>(1000, 30000)(random));
}

Xvfb::~Xvfb() { stop(); }

bool Xvfb::installed() { return !find_tool("Xvfb").empty(); }

// Starts the server on display number; display_ stays empty when it does
// not come up there (the number is taken).
void Xvfb::start(const std::string& server, const fs::path& log, int number)
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        const std::string name = ":" + std::to_string(number);
        const std::string fd = std::to_string(fds[1]);
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        // -noreset: by default the server resets when its last client
        // goes, and a program started in that moment finds no server.
        execl(server.c_str(), "Xvfb", name.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
              "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    // The server writes its number once it listens; end of file means it
    // gave up.
    std::string written;
    pollfd p{fds[0], POLLIN, 0};
    while (pid_ > 0 && poll(&p, 1, 30000) == 1) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        written += c;
    }
    close(fds[0]);
    if (written == std::to_string(number))
        display_ = ":" + written;
    else
        stop();
}

void Xvfb::stop()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
}

} // namespace testsupport
