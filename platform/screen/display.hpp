#pragma once

#include <memory>
#include <string>

namespace platform {

struct Framebuffer;

// Where the framebuffer is shown. The system above never knows which one
// runs; the headless one shows nothing.
class Display {
public:
    virtual ~Display() = default;

    // Shows the framebuffer as it is now. The display may keep a reference
    // to it, to paint it again while a key wait lasts.
    virtual void show(const Framebuffer& screen) = 0;
};

// A display that shows nothing.
std::unique_ptr<Display> open_headless_display();

// A window titled big5vga on the desktop, scaled by BIG5VGA_SCALE (a
// whole number from 1 to 16; by default the largest that fits), whose keys
// are heard by every key wait until it goes. nullptr, with SDL's reason in
// *error, when no desktop display can be opened; *unanswered (when given)
// is then set if the display took the connection and did not answer
// within 3 seconds. A display that goes away while the window is open
// (the X server ends) is said in one line, and the run goes on without the
// window.
std::unique_ptr<Display> open_window_display(std::string* error, bool* unanswered = nullptr);

// Whether WAYLAND_DISPLAY names a socket that is there: an absolute path,
// or a name in XDG_RUNTIME_DIR. Only then is Wayland tried, since its
// library complains on standard error when it finds none.
bool wayland_display_named();

// What BIG5VGA_VIDEO asks for: headless (by name; with SDL_VIDEODRIVER
// naming only dummy or offscreen; or unset with no desktop named by
// DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER), a window by name, or a
// window when one can be opened. A value that is neither name, and an
// invisible driver where a window was asked for, are said on standard
// error.
enum class VideoChoice { headless, window, window_if_possible };
VideoChoice video_choice();

// The display that BIG5VGA_VIDEO asks for: "headless", "window", or unset
// for a window when one can be opened. SDL_VIDEODRIVER=dummy or offscreen
// shows nothing that anyone could see or type in: headless. A window that
// cannot be had falls back to headless; when it was asked for by name, one
// line on standard error says why. A display that never answers is waited
// for 3 seconds: then one line, and headless, or, when the window was
// asked for by name, the program ends with status 1.
std::unique_ptr<Display> open_display();

} // namespace platform
