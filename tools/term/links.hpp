#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Links on the screen, and opening them.
namespace termtool {

// The link that covers text[at]: a run of URL characters that begins with
// http://, https:// or ftp:// (any case) and a host, or with www. and a
// host (given back as http://www....), trailing . , ; : ! ? ) left out.
// text is the screen's rows one after another, so that a link that runs
// over the end of a row goes on in the next; every byte that is no ASCII
// character on its own (a double-byte character's halves) must be 0x80 or
// above, and ends a link. Empty when no link covers it.
std::string link_at(std::string_view text, std::size_t at);

// Starts xdg-open with url as its one argument, not through a shell, its
// signal mask empty and every signal's disposition the default (the
// terminal holds some for its own wait), standard input /dev/null. The
// caller reaps it. Returns its pid, or -1 with the reason in *error
// ("xdg-open is missing" when it cannot be found).
pid_t open_link(const std::string& url, std::string* error);

// The xdg-open runs started, each reaped when it ends.
class LinkOpener {
public:
    // Opens url; the status line's note of what became of it.
    std::string open(const std::string& url);
    // Collects the runs that have ended (at SIGCHLD), not waiting.
    void reap();

private:
    std::vector<pid_t> running_;
};

} // namespace termtool
