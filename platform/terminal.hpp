#pragma once

namespace platform {

// Puts the terminal on fd into key mode: unbuffered, no echo, no line-end,
// flow-control or eighth-bit translation of input, signal keys still live
// (Ctrl+C interrupts, Ctrl+Z stops), output as before.
//
// From then on the settings read here are put back on every way out: a
// normal exit; SIGINT, SIGTERM, SIGHUP, SIGQUIT and every other signal
// whose default action ends the process (restore, then end by the signal
// as it would have, crash signals with their core dump). A signal ignored
// (nohup) stays ignored; a handler that someone else set (a sanitizer's)
// still runs, once the terminal is back.
// Ctrl+Z puts the terminal back while the program is stopped; continuing
// in the foreground puts key mode back on.
//
// Returns false, touching nothing, when fd is not a terminal; returns false
// with one line on standard error when the terminal refuses the settings.
bool terminal_enter_raw(int fd);

// Puts the terminal back as terminal_enter_raw found it, for good: the
// program's way out. Harmless when it was never entered; safe inside a
// signal handler.
void terminal_restore();

} // namespace platform
