#include "tools/term/links.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>
#include <cstring>

extern char** environ;

namespace termtool {
namespace {

// What a URL is made of (RFC 3986's unreserved and reserved characters,
// and % for the escapes).
bool url_character(unsigned char c)
{
    if (c >= 0x80 || c <= 0x20)
        return false;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr;
}

bool host_character(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '[';
}

bool starts_with_nocase(std::string_view text, std::size_t at, std::string_view prefix)
{
    if (text.size() - at < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[at + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// The length of the scheme or www. that begins a link at text[at], 0 when
// none does.
std::size_t link_start(std::string_view text, std::size_t at)
{
    for (const std::string_view scheme : {"http://", "https://", "ftp://"})
        if (starts_with_nocase(text, at, scheme))
            return scheme.size();
    // www. begins a link only where no word it belongs to does.
    const bool word_before = at > 0 && (host_character(static_cast<unsigned char>(text[at - 1])) ||
                                        text[at - 1] == '.' || text[at - 1] == '/');
    if (!word_before && starts_with_nocase(text, at, "www."))
        return 4;
    return 0;
}

} // namespace

std::string link_at(std::string_view text, std::size_t at)
{
    if (at >= text.size())
        return {};
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t prefix = link_start(text, i);
        if (prefix == 0 || i + prefix >= text.size() || !host_character(static_cast<unsigned char>(text[i + prefix]))) {
            ++i;
            continue;
        }
        std::size_t end = i + prefix;
        while (end < text.size() && url_character(static_cast<unsigned char>(text[end])))
            ++end;
        while (end > i + prefix && std::strchr(".,;:!?)", text[end - 1]) != nullptr)
            --end;
        if (at >= i && at < end) {
            std::string url(text.substr(i, end - i));
            return prefix == 4 ? "http://" + url : url;
        }
        i = end;
    }
    return {};
}

pid_t open_link(const std::string& url, std::string* error)
{
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::array<char, 9> program{"xdg-open"};
    std::string argument = url;
    std::array<char*, 3> argv{program.data(), argument.data(), nullptr};
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, program.data(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed == 0)
        return pid;
    *error = failed == ENOENT ? "xdg-open is missing" : std::string("cannot start xdg-open: ") + std::strerror(failed);
    return -1;
}

std::string LinkOpener::open(const std::string& url)
{
    reap();
    std::string error;
    const pid_t pid = open_link(url, &error);
    if (pid < 0)
        return error == "xdg-open is missing" ? "xdg-open is missing (Debian's xdg-utils): " + url + " not opened"
                                              : error;
    running_.push_back(pid);
    return "opened " + url;
}

void LinkOpener::reap()
{
    std::erase_if(running_, [](pid_t pid) {
        int status = 0;
        pid_t got;
        do
            got = waitpid(pid, &status, WNOHANG);
        while (got < 0 && errno == EINTR);
        return got != 0; // ended (or not ours to wait for any more)
    });
}

} // namespace termtool
