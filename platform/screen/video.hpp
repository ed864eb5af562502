#pragma once

// Graphics mode as the rest of the stand-in machine sees it: the graphics
// calls switch it, the key waits show and snapshot the screen through it.

namespace platform {

// With BIG5VGA_SNAPSHOTS set, makes its directory when missing; when it
// cannot be made (or is no directory that takes files), says so in one
// line and ends the program with status 1, so that a run never waits for
// keys whose screens would be lost.
void video_check_snapshots();

// Opens the display chosen by BIG5VGA_VIDEO; graphics mode is then on.
void video_enter();

// Closes the display; graphics mode is then off.
void video_leave();

// Called at the start of every key wait: while graphics mode is on, the
// display shows the screen and, with BIG5VGA_SNAPSHOTS set, the screen is
// saved as the next screen-N.png. Before a run's first snapshot, the
// screen-N.png files an earlier run left in that directory are removed.
void video_key_wait_begins();

// With BIG5VGA_SNAPSHOTS set, saves the screen as the next screen-N.png as
// a key wait does, in or out of graphics mode: for a program whose own
// moments take the place of key waits (big5vga-term's still screens).
void video_snapshot();

} // namespace platform
