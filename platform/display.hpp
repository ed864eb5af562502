#pragma once

#include <memory>

namespace platform {

struct Framebuffer;

// Where the framebuffer is shown. The system above never knows which one
// runs; the headless one shows nothing.
class Display {
public:
    virtual ~Display() = default;

    // Shows the framebuffer as it is now.
    virtual void show(const Framebuffer& screen) = 0;
};

// A display that shows nothing.
std::unique_ptr<Display> open_headless_display();

// The display that BIG5VGA_VIDEO asks for: "headless", "window", or unset
// for a window when one can be opened. A window that cannot be had falls
// back to headless; when it was asked for by name, one line on standard
// error says so.
std::unique_ptr<Display> open_display();

} // namespace platform
