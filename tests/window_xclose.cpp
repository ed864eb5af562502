// Kept apart from the tests: Xlib's header defines macros (None, Bool,
// Status) that collide with GoogleTest's names.
#include "tests/window_xclose.hpp"

#include <X11/Xlib.h>

namespace testsupport {

bool ask_window_to_close(const std::string& display, unsigned long id)
{
    ::Display* x = XOpenDisplay(display.c_str());
    if (!x)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(x, id, False, NoEventMask, &event) != 0;
    XSync(x, False);
    XCloseDisplay(x);
    return sent;
}

} // namespace testsupport
