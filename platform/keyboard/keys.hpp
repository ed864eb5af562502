#pragma once

// The console keyboard of the stand-in machine.

// Waits for one key code, DOS style, consumes it and does not echo it: a
// character key gives its character (Enter 13, Escape 27, Backspace 8), a
// function, cursor or editing key gives 0 and then its PC scan code over
// two waits. While graphics mode is on, the wait first shows the screen and
// writes the next snapshot when BIG5VGA_SNAPSHOTS is set; before the first
// wait, a BIG5VGA_SNAPSHOTS directory that cannot be made ends the program
// with status 1 and one line on standard error. When no source of
// keys is left (standard input at its end and no window), returns -1 at
// once.
int getch();
