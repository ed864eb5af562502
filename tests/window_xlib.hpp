#pragma once

#include <string>

namespace testsupport {

// Whether a client can connect to display now.
bool display_answers(const std::string& display);

// Asks the window id on display to close, as a window manager does: a
// WM_DELETE_WINDOW message. False when the display cannot be opened or
// the message not sent.
bool ask_window_to_close(const std::string& display, unsigned long id);

} // namespace testsupport
