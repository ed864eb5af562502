#pragma once

#include <cstdint>
#include <string>

#include "platform/screen/framebuffer.hpp"
#include "platform/window/sdlfunctions.hpp"
#include "platform/window/windowkeys.hpp"
#include "platform/window/windowpaint.hpp"

// What the machine's two SDL windows share: the demo's, which turns the
// desktop's keys into DOS key codes (window_display.cpp), and
// big5vga-term's, which hands its events on (eventwindow.cpp). How SDL is
// started and a window made and sized, how a display that hangs or goes
// away is met, what a key is called, how Alt+Enter's full screen is had,
// and how the 640x480 screen is painted into a window: at the largest
// whole-number scale that fits, centred on black.
namespace platform {

// The largest BIG5VGA_SCALE.
inline constexpr int max_scale = 16;

// Without a descriptor to wait on, how long a window's wait may sleep
// between looks at SDL's events.
inline constexpr int event_step_ms = 10;

// The hints every window opens SDL's video with: signals stay the
// program's, the screensaver may run, no OpenGL, a desktop's display only.
void prepare_sdl_hints();

enum class VideoStart { started, failed, unanswered };

// Starts SDL's video, waiting at most 3 seconds for a display that takes
// the connection and never answers (its thread is then left behind, and
// video_abandoned set). On failure *error says why.
VideoStart start_video(std::string* error);

// Set once SDL's start was left hanging on its thread: SDL is never called
// again in this process.
extern bool video_abandoned;

// Set when Xlib found the display's connection gone: nothing of SDL's may
// be called after that, not even to close the window.
extern bool display_lost;

// BIG5VGA_SCALE when it is a whole number from 1 to max_scale; 0 when it is
// unset; one line on standard error and 0 when it is anything else.
int scale_asked();

// The largest whole scale at which the screen fits width x height pixels,
// at least 1.
int fitting_scale(int width, int height);

// Sizes a hidden window to the scale asked for (0: none) or the largest
// that fits the desktop, in real pixels on a HiDPI desktop.
void size_to_scale(SDL_Window* window, int asked);

// Set when requests on the X11 window failed because it is gone (destroyed
// from outside, with no window manager to ask first): the window is to be
// taken as closed. Xlib's errors of that window are then not said.
extern bool window_destroyed;

// Has Xlib say a lost connection in one line of ours before the program
// ends, and take the errors of a window destroyed from outside as its
// close (window_destroyed), for an X11 window.
void watch_display_connection(const SDL_SysWMinfo& info);

// Whether the display's connection on fd has ended (the server went).
bool connection_ended(int fd);

// Whether the desktop of a window honours a request for full screen.
bool desktop_does_full_screen(const SDL_SysWMinfo& info);

// The key that an SDL key names, and the modifiers SDL's bits hold.
WindowKey window_key(SDL_Keycode k);
unsigned window_modifiers(Uint16 mod);

// The screen at the largest whole scale (at least 1) that fits width x
// height pixels, and where its top-left pixel falls (paint_fitted paints it).
WindowFit fit_screen(int width, int height);

// Alt+Enter's full screen: as the desktop gives it, or, where nothing
// honours a request for it (X with no window manager, or one without full
// screen), the window sized to the desktop's usable area by the program
// itself and put back where it was at the next switch. Either way the
// window's next paint shows the picture whole and centred at its new size.
class FullScreenSwitch {
public:
    // Learns whether the window's desktop honours full screen.
    void learn(const SDL_SysWMinfo& info);
    // Switches the window in or out of full screen; one line on standard
    // error when SDL refuses.
    void toggle(SDL_Window* window);

private:
    bool honoured_ = true;
    bool sized_to_desktop_ = false;
    SDL_Rect windowed_{}; // where the window was before it was sized to the desktop
};

// Creates a window titled title, hidden at the scale BIG5VGA_SCALE asks
// for, sizes it (size_to_scale) and then shows it, so that it is first
// shown at the size it keeps; has Xlib report a lost connection, lets
// full_screen learn the desktop, and starts text input. *x11_fd is the X
// connection's descriptor, -1 on other desktops. nullptr, with SDL's reason
// in *error, when no window can be made.
SDL_Window* make_window(const char* title, FullScreenSwitch& full_screen, int* x11_fd, std::string* error);

// What a window's paint needs besides the window: a 32-bit canvas for a
// window surface of another depth, and whether a failed paint was already
// reported (one line is enough: the next would fail the same way).
class WindowPicture {
public:
    WindowPicture() = default;
    WindowPicture(const WindowPicture&) = delete;
    WindowPicture& operator=(const WindowPicture&) = delete;
    ~WindowPicture()
    {
        if (!display_lost)
            release();
    }

    // Paints pixel rows top to bottom - 1 of screen into the window's
    // surface at the largest whole scale that fits it, centred, and updates
    // that band of the window; rows 0 to screen_height - 1 paint all of the
    // window, its black margins included.
    void present(SDL_Window* window, const Framebuffer& screen, int top, int bottom);

    // Frees the canvas (a surface of memory alone, never the display's).
    void release();

private:
    void report_once(const char* why);

    SDL_Surface* canvas_ = nullptr;
    bool failed_ = false;
};

// Whether a window event (SDL_WINDOWEVENT_*) asks for the window to be
// painted again: shown, exposed, resized, maximised or restored.
bool asks_repaint(Uint8 window_event);

// Destroys *window (set to nullptr) and picture's canvas, and quits SDL's
// video when *video (then cleared); nothing at all once the display is
// lost, when SDL may not be called.
void close_window(SDL_Window** window, WindowPicture& picture, bool* video);

} // namespace platform
