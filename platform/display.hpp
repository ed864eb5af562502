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
// *error, when no desktop display can be opened.
std::unique_ptr<Display> open_window_display(std::string* error);

// What BIG5VGA_VIDEO asks for: headless (by name, or unset with no
// desktop named by DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER), a window
// by name, or a window when one can be opened. A value that is neither
// name is said on standard error and taken as headless.
enum class VideoChoice { headless, window, window_if_possible };
VideoChoice video_choice();

// The display that BIG5VGA_VIDEO asks for: "headless", "window", or unset
// for a window when one can be opened. A window that cannot be had falls
// back to headless; when it was asked for by name, one line on standard
// error says why.
std::unique_ptr<Display> open_display();

} // namespace platform
