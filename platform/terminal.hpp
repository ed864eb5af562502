#pragma once

namespace platform {

// Puts the terminal on fd into key mode: unbuffered, no echo, no line-end or
// flow-control translation, signal keys still live (Ctrl+C interrupts).
// From then on the settings read here are put back on every way out: a
// normal exit, SIGINT, SIGTERM, SIGHUP and SIGQUIT (restore, then end with
// the signal's usual status) and the crash signals (restore, then re-raise).
// Returns false, touching nothing, when fd is not a terminal.
bool terminal_enter_raw(int fd);

// Puts the terminal back as terminal_enter_raw found it. Harmless when it
// was never entered; safe inside a signal handler.
void terminal_restore();

} // namespace platform
