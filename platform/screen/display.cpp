/*
 * Picks between a window and no visible display from environment variables, then opens the result.
 * video_choice reduces the variables to one of three outcomes, and open_display acts on it through
 * the opener that offer_window_display stored. The environment is read afresh on each call, and an
 * opener offered after open_display has run does not affect the display it returned.
 */
#include "platform/screen/display.hpp"

#include <strings.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "text/quote.hpp"
#include "text/report.hpp"

namespace platform {

namespace {

// Constant-initialised, so an offer made by another file's static initialiser cannot be
// overwritten by this one later.
WindowDisplayOpener window_opener = nullptr;

bool set(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// SDL_VIDEODRIVER names only drivers that show nothing on a desktop.
bool invisible_driver()
{
    const char* drivers = std::getenv("SDL_VIDEODRIVER");
    if (!drivers || !*drivers)
        return false;
    std::string list = drivers;
    // For "dummy,x11" the names are [0, 5) and [6, 9); the second is visible, so the answer is
    // false. Empty names, as after a trailing comma, are skipped.
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string name = list.substr(start, end - start);
        if (!name.empty() && strcasecmp(name.c_str(), "dummy") != 0 && strcasecmp(name.c_str(), "offscreen") != 0)
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

void offer_window_display(WindowDisplayOpener opener) { window_opener = opener; }

bool wayland_display_named()
{
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name)
        return false;
    std::string path = name;
    if (path.front() != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || *runtime != '/')
            return false;
        path = std::string(runtime) + "/" + path;
    }
    struct stat st;
    // stat follows symbolic links, so a link to a socket counts. A socket file does not prove that
    // a compositor still listens.
    return stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

VideoChoice video_choice()
{
    const char* video = std::getenv("BIG5VGA_VIDEO");
    const bool named = video && std::strcmp(video, "window") == 0;
    // The match is case-sensitive: "Window" is reported and runs headless, while an empty value
    // counts as unset.
    if (video && *video && !named) {
        if (std::strcmp(video, "headless") != 0)
            report("BIG5VGA_VIDEO=%s is neither window nor headless; running headless", quoted(video).c_str());
        return VideoChoice::headless;
    }
    // Tested before the window choice is returned, so an invisible driver overrides even a window
    // asked for by name.
    if (invisible_driver()) {
        if (named)
            report("SDL_VIDEODRIVER=%s shows no window; running headless",
                   quoted(std::getenv("SDL_VIDEODRIVER")).c_str());
        return VideoChoice::headless;
    }
    if (named)
        return VideoChoice::window;
    // Unasked, a window needs a desktop to show on: with none named there
    // is nothing for SDL to find, and loading it would only cost the time.
    if (!set("DISPLAY") && !wayland_display_named() && !set("SDL_VIDEODRIVER"))
        return VideoChoice::headless;
    return VideoChoice::window_if_possible;
}

std::unique_ptr<Display> open_display()
{
    const VideoChoice choice = video_choice();
    if (choice == VideoChoice::headless)
        return open_headless_display();
    const bool named = choice == VideoChoice::window;
    std::string error;
    bool unanswered = false;
    if (!window_opener)
        error = "this program has no window";
    else if (auto window = window_opener(&error, &unanswered))
        return window;
    if (unanswered && named) {
        report("cannot open the window: %s", error.c_str());
        std::exit(1);
    }
    // An unasked window that fails at once falls back silently.
    if (unanswered)
        report("no window: %s; running headless", error.c_str());
    else if (named)
        report("cannot open the window (%s); running headless", error.c_str());
    return open_headless_display();
}

} // namespace platform
