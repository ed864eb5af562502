// Kept apart from the tests: Xlib's header defines macros (None, Bool,
// Status) that collide with GoogleTest's names.
#include "tests/window_xlib.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>

#include "tests/support/xvfb.hpp"

namespace testsupport {
namespace {

// Xlib's own handler ends the process on any error: a window gone before
// its message arrives is a failure to report, not the test's end.
bool failed = false;
// Xlib calls this from within whichever call reads the error, such as XSync, and ignores the value
// returned, so the flag is the only result.
int note_error(::Display*, XErrorEvent*)
{
    failed = true;
    return 0;
}

} // namespace

bool display_answers(const std::string& display)
{
    ::Display* x = XOpenDisplay(display.c_str());
    if (!x)
        return false;
    XCloseDisplay(x);
    return true;
}

bool ask_window_to_close(const std::string& display, unsigned long id)
{
    ::Display* x = XOpenDisplay(display.c_str());
    if (!x)
        return false;
    // The flag is shared by the whole file, so an error left from an earlier call would count
    // against this one.
    failed = false;
    XErrorHandler previous = XSetErrorHandler(note_error);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server sends the event to the client that created the window,
    // whatever events it selected. A non-zero result says only that the request was encoded, not
    // that the window exists.
    const bool sent = XSendEvent(x, id, False, NoEventMask, &event) != 0;
    // Waits until the server has handled the request, so an error for a missing window reaches
    // note_error before failed is read.
    XSync(x, False);
    XCloseDisplay(x);
    XSetErrorHandler(previous);
    return sent && !failed;
}

bool bind_keysym(const std::string& display, const std::string& keysym)
{
    const KeySym sym = XStringToKeysym(keysym.c_str());
    if (sym == NoSymbol)
        return false;
    ::Display* x = XOpenDisplay(display.c_str());
    if (!x)
        return false;
    int low = 0;
    int high = 0;
    XDisplayKeycodes(x, &low, &high);
    int per = 0;
    // The map holds per keysyms for each keycode, starting at low: with low 8 and per 7, the row
    // of code 10 begins at index 14.
    KeySym* map = XGetKeyboardMapping(x, static_cast<KeyCode>(low), high - low + 1, &per);
    bool bound = false;
    for (int code = high; map && code >= low && !bound; --code) {
        const KeySym* syms = map + (code - low) * per;
        bool unused = true;
        for (int i = 0; i < per; ++i)
            unused = unused && syms[i] == NoSymbol;
        if (unused) {
            // The same keysym fills the plain and the shifted column, so Shift does not change
            // what the key gives.
            KeySym both[2] = {sym, sym};
            XChangeKeyboardMapping(x, code, 2, both, 1);
            bound = true;
        }
    }
    if (map)
        XFree(map);
    XSync(x, False);
    XCloseDisplay(x);
    return bound;
}

bool window_place(const std::string& display, unsigned long id, WindowPlace* place)
{
    ::Display* x = XOpenDisplay(display.c_str());
    if (!x)
        return false;
    failed = false;
    XErrorHandler previous = XSetErrorHandler(note_error);
    Window root = 0;
    int left = 0, top = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    bool found = XGetGeometry(x, id, &root, &left, &top, &width, &height, &border, &depth) != 0;
    XSizeHints hints{};
    long supplied = 0;
    // Without a minimum size in the hints, the two fields keep what the caller had in them.
    if (found && XGetWMNormalHints(x, id, &hints, &supplied) != 0 && (hints.flags & PMinSize)) {
        place->min_width = hints.min_width;
        place->min_height = hints.min_height;
    }
    XSync(x, False);
    XCloseDisplay(x);
    // Restored only after the close, which can itself still read errors.
    XSetErrorHandler(previous);
    found = found && !failed;
    if (found) {
        // XGetGeometry gives the position relative to the parent window, which is the root only
        // when nothing has reparented it.
        place->x = left;
        place->y = top;
        place->width = static_cast<int>(width);
        place->height = static_cast<int>(height);
    }
    return found;
}

bool window_comes_to(const std::string& display, unsigned long id, int x, int y, int width, int height,
                     WindowPlace* now)
{
    return eventually(
        [&] {
            // window_place has to run first, since it fills the fields compared after it.
            return window_place(display, id, now) && now->x == x && now->y == y && now->width == width &&
                   now->height == height;
        },
        std::chrono::seconds(10));
}

} // namespace testsupport
