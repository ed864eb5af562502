#pragma once

#include <string>

namespace testsupport {

// Whether a client can connect to display now.
bool display_answers(const std::string& display);

// Asks the window id on display to close, as a window manager does: a
// WM_DELETE_WINDOW message. False when the display cannot be opened or
// the message not sent.
bool ask_window_to_close(const std::string& display, unsigned long id);

// Binds keysym (an X keysym name, such as "eacute") to a keycode that has
// none, for as long as the display runs, so that a key of it can be sent
// like any key on the keyboard. xdotool's own way for a keysym missing
// from the map binds one only while it types, and a client that looks the
// event up after that finds nothing. False when it cannot be bound.
bool bind_keysym(const std::string& display, const std::string& keysym);

// The place and size of window id on display, and the smallest size its
// WM_NORMAL_HINTS ask for (0 by 0 when they ask for none). False when the
// display cannot be opened or the window is not there.
struct WindowPlace {
    int x = 0, y = 0, width = 0, height = 0;
    int min_width = 0, min_height = 0;
};
bool window_place(const std::string& display, unsigned long id, WindowPlace* place);

// Waits up to 10 seconds for window id on display to stand at x, y and be
// width x height; *now is where it was at the last look.
bool window_comes_to(const std::string& display, unsigned long id, int x, int y, int width, int height,
                     WindowPlace* now);

} // namespace testsupport
