#pragma once

#include <memory>
#include <string>

#include "platform/screen/display.hpp"

namespace platform {

// A window titled big5vga on the desktop, scaled by BIG5VGA_SCALE (a
// whole number from 1 to 16; by default the largest that fits), whose keys
// are heard by every key wait until it goes. nullptr, with SDL's reason in
// *error, when no desktop display can be opened; *unanswered (when given)
// is then set if the display took the connection and did not answer
// within 3 seconds. A display that goes away while the window is open
// (the X server ends) is said in one line, and the run goes on without the
// window.
std::unique_ptr<Display> open_window_display(std::string* error, bool* unanswered = nullptr);

} // namespace platform
