#include "platform/display.hpp"

#include <cstdlib>
#include <cstring>

#include "platform/report.hpp"

namespace platform {

std::unique_ptr<Display> open_display()
{
    const char* video = std::getenv("BIG5VGA_VIDEO");
    const bool named = video && std::strcmp(video, "window") == 0;
    if (video && *video && !named) {
        if (std::strcmp(video, "headless") != 0)
            report("BIG5VGA_VIDEO=%s is neither window nor headless; running headless", video);
        return open_headless_display();
    }
    // Unasked, a window needs a desktop to show on: with none named there
    // is nothing for SDL to find, and loading it would only cost the time.
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (!named && !set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER"))
        return open_headless_display();
    std::string error;
    if (auto window = open_window_display(&error))
        return window;
    if (named)
        report("cannot open the window (%s); running headless", error.c_str());
    return open_headless_display();
}

} // namespace platform
