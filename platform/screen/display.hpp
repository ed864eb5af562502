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

// Opens a window display: nullptr, with the reason in *error, when none can
// be had; *unanswered (when given) is then set if the display took the
// connection and did not answer in time.
using WindowDisplayOpener = std::unique_ptr<Display> (*)(std::string* error, bool* unanswered);

// The window offers its display here before main (platform/window/), so
// that the screen can open it without knowing it. With none offered,
// open_display is headless.
void offer_window_display(WindowDisplayOpener opener);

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
