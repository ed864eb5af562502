#pragma once

namespace platform {

// Puts the terminal on fd into key mode, and the settings read here back on every way out.
//   key mode      unbuffered, no echo, no line-end, flow-control or eighth-bit translation of input;
//                 signal keys live (Ctrl+C interrupts, Ctrl+Z stops); output as before
//   put back      at a normal exit; at SIGINT, SIGTERM, SIGHUP, SIGQUIT and every signal whose default
//                 ends the process, which then ends by it as it would have (crash signals with their core)
//   left alone    a signal ignored (nohup) stays ignored; another's handler (a sanitizer's) still runs after
//   Ctrl+Z        the terminal is put back while stopped, key mode again on continuing in the foreground
//   false         touching nothing when fd is not a terminal; with one line on standard error when the
//                 terminal refuses the settings
// With SignalKeys::passed the signal keys are bytes too (ISIG off): Ctrl+C, Ctrl+\ and Ctrl+Z reach
// the program as 0x03, 0x1C and 0x1A, for a program that hands its input on as it is.
enum class SignalKeys { live, passed };
bool terminal_enter_raw(int fd, SignalKeys signal_keys = SignalKeys::live);

// Puts the terminal back as terminal_enter_raw found it, for good: the
// program's way out. Harmless when it was never entered; safe inside a
// signal handler.
void terminal_restore();

} // namespace platform
