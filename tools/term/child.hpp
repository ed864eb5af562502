#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The command in a pseudo-terminal of its own: a new session whose
// controlling terminal is the pty's slave side, of a fixed size, with TERM
// naming the entry whose capabilities the screen implements.
namespace termtool {

struct ChildSetup {
    std::vector<std::string> command; // the program and its arguments
    int columns = 80;
    int rows = 24;
    int pixel_width = 640;
    int pixel_height = 384;
    unsigned char erase = 0x7F; // VERASE: what Backspace sends
    bool utf8 = false;          // IUTF8: the line editor erases whole UTF-8 characters
    const char* term = "screen";
    // The command's LC_CTYPE (locale.hpp), LC_ALL then removed; empty: the
    // caller's locale as it is.
    std::string lc_ctype;
    // Readable when the terminal is to end (its signals' descriptor): the
    // wait for the command's exec ends then. -1: none.
    int stop_fd = -1;
};

class Child {
public:
    Child() = default;
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Starts the command, with every signal at its default action and
    // none blocked. The master side is non-blocking and closed on exec. A
    // child whose command has ended may start another, in a fresh pty: the
    // old one is closed first, hanging up what is left of its session. A
    // program that cannot be run says so through the pty and ends with
    // status 127, as a shell's would. False with a reason in *error when
    // no pty or process can be had. Returns early, the command perhaps not
    // yet running, once setup.stop_fd is readable.
    bool start(const ChildSetup& setup, std::string* error);

    // Why the command could not be run (its status is then 127), or "".
    const std::string& run_error() const { return run_error_; }

    int master() const { return master_; }
    pid_t pid() const { return pid_; }

    // Collects the child's end if it has come, without waiting. True once
    // it has ended (now or before).
    bool reap();
    bool ended() const { return ended_; }
    // The exit status, or 128 + N when signal N ended it.
    int status() const { return status_; }

    // The end-of-file character of the pty (what Ctrl+D is).
    unsigned char eof_char() const;
    // Whether the pty is in canonical mode (ICANON: the line editor reads
    // whole lines, and the end-of-file character ends one); false when it
    // cannot be read.
    bool canonical() const;

    // Hangs the child up: SIGHUP to its process group, then, if it has not
    // ended within grace_ms, SIGKILL. Waits for its end; the caller must
    // have SIGCHLD blocked.
    void hang_up(int grace_ms);

    // Closes the master side, which hangs up the session for anything
    // still holding the slave open, after SIGHUP to the child's group.
    void close_master();

private:
    int master_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
    std::string run_error_;
};

} // namespace termtool
