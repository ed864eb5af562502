#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/term/child.hpp"
#include "tools/term/options.hpp"
#include "tools/term/pty_channel.hpp"

// The command the terminal runs: started in a pty of its own (child.hpp)
// with the options' erase character and encoding; its output and what is
// written to it going through the pty's master (pty_channel.hpp); its end
// collected when it comes; hung up by the close button, a signal or a
// display that went away under Xlib.
namespace termtool {

class Command {
public:
    // options: the erase character and the encoding the command gets.
    explicit Command(const Options& options);
    // A display lost under Xlib no longer ends the program through it.
    ~Command();
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    // Starts words in a fresh pty (again, once the command has ended, for
    // a run of it again on the same screen); from then on a display lost under Xlib
    // hangs it up and ends the program with its status. A program that
    // cannot be run is said on standard error and through the pty, and
    // ends with status 127. False with a reason in *error when no pty or
    // process can be had. The wait for the command to run ends early once
    // stop_fd (the signals') is readable.
    bool start(const std::vector<std::string>& words, int stop_fd, std::string* error);

    // Whether a Big5 screen found no Big5 locale for the command, which
    // then runs in the caller's (locale.hpp).
    bool no_big5_locale() const { return no_big5_locale_; }

    // A display lost under Xlib ends the program with status 1 again.
    void stop_watching_display();

    // The pty's master: the command's output, what is typed, the answers.
    PtyChannel& pty() { return pty_; }
    const PtyChannel& pty() const { return pty_; }

    // The next piece the command wrote, as PtyChannel::read; at the pty's
    // end the command's end is collected if it has come.
    std::string_view read();

    // Collects the command's end if it has come (at SIGCHLD), not waiting.
    void reap() { child_.reap(); }
    // Whether the command has ended, and its status then (128 + N when
    // signal N ended it).
    bool ended() const { return child_.ended(); }
    int status() const { return child_.status(); }

    // The pty's end-of-file character (what Ctrl+D types).
    char eof_char() const { return static_cast<char>(child_.eof_char()); }
    // Whether the pty is in canonical mode, where the end-of-file
    // character ends a line rather than being a key.
    bool canonical() const { return child_.canonical(); }

    // Hangs the command up: SIGHUP, then SIGKILL if it has not ended within
    // a grace of two seconds; waits for its end.
    void hang_up();

    // Closes the master, which hangs up whatever still holds the slave.
    void close() { child_.close_master(); }

private:
    const Options& options_;
    Child child_;
    PtyChannel pty_;
    bool no_big5_locale_ = false;
};

} // namespace termtool
