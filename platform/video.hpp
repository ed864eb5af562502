#pragma once

// Graphics mode as the rest of the stand-in machine sees it: the graphics
// calls switch it, the key waits show and snapshot the screen through it.

namespace platform {

class Display;

// Opens the display chosen by BIG5VGA_VIDEO; graphics mode is then on.
void video_enter();

// Closes the display; graphics mode is then off.
void video_leave();

// Whether graphics mode is on.
bool video_on();

// The open display, or nullptr when graphics mode is off.
Display* video_display();

// Called at the start of every key wait: while graphics mode is on, the
// display shows the screen and, with BIG5VGA_SNAPSHOTS set, the screen is
// saved as the next screen-N.png.
void video_key_wait_begins();

} // namespace platform
