#pragma once

#include <memory>
#include <string>

#include "platform/window/eventwindow.hpp"
#include "tools/term/options.hpp"
#include "tools/term/playfile.hpp"

// One run of the terminal: the command in its pty (or a file played), its
// screen painted, and the window's events (or, headless, standard input)
// turned into bytes for it, all waited on in one poll() with the pty and
// the signals, never spinning.
namespace termtool {

// Runs options.command and returns big5vga-term's exit status: the
// command's (128 + N when signal N ended it), or status_failure when it
// cannot be started. window: the window to show it in; nullptr runs
// headless. The font files are open.
int run_command(const Options& options, std::unique_ptr<platform::EventWindow> window);

// Shows file, read as it is shown, as if it came at options.baud, then
// waits for a key (headless, for standard input's end; when the file is
// standard input, for nothing). Returns 0, or status_failure when the file
// could not be read to its end (said on standard error).
int run_play(const Options& options, std::unique_ptr<PlayFile> file, std::unique_ptr<platform::EventWindow> window);

} // namespace termtool
