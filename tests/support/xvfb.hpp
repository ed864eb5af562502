#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

// What the tests that need an X server share: a server of the test's own,
// and finding the tools that act on it.
namespace testsupport {

// The full path of a program on PATH, or "" when there is none.
std::string find_tool(const std::string& name);

// Waits for condition, checking it every 20 ms, for at most limit.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// An X server of the test's own (Xvfb, width x height, no TCP, never reset),
// its log in the file given. Its display number is drawn at random from a
// wide range rather than the lowest free one: a server of another test
// that is just going away frees its number before it removes its socket,
// and a new server on the same number would lose its own. display() is
// empty when no server came up.
class Xvfb {
public:
    explicit Xvfb(const std::filesystem::path& log);
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // The size of the server's one screen.
    static constexpr int width = 1920;
    static constexpr int height = 1200;

    static bool installed();
    const std::string& display() const { return display_; }

private:
    void start(const std::string& server, const std::filesystem::path& log, int number);
    void stop();

    pid_t pid_ = -1;
    std::string display_;
};

} // namespace testsupport
