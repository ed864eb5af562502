// What the machine's two SDL windows share: the demo's (window_display.cpp)
// and big5vga-term's (eventwindow.cpp). See sdlwindow.hpp.

#include "platform/window/sdlwindow.hpp"

#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/screen/display.hpp"
#include "platform/window/eventwindow.hpp"
#include "text/report.hpp"

namespace platform {
namespace {

// How long a display may take to answer the connection.
constexpr auto display_wait = std::chrono::seconds(3);

// Xlib's handler of a connection that broke under a call (the X server
// ended): one line of ours, and the program ends with status 1, its
// terminal put back by its exit handlers. Xlib would end it anyway, in
// words of its own, when this returned.
int (*display_lost_ending)() = nullptr;

int on_display_lost(::Display*)
{
    display_lost = true;
    report("the display closed the connection");
    std::exit(display_lost_ending ? display_lost_ending() : 1);
}

// The X window made, and the error handler that was Xlib's before ours
// (SDL's, which hands on to Xlib's own).
unsigned long watched_window = 0;
::Display* watched_display = nullptr;
int (*earlier_error_handler)(::Display*, XErrorEvent*) = nullptr;
decltype(&XSync) sync_display = nullptr;

// Xlib's handler of an error that a request caused. A window destroyed from
// outside (xdotool windowclose with no window manager) makes each later
// request on it fail with BadWindow or BadDrawable: that is the window's
// end, which its next events say as a close, not the program's, which
// Xlib's own handler would end with its raw message. Every other error is
// handed on.
int on_x_error(::Display* display, XErrorEvent* error)
{
    if (watched_window != 0 && error->resourceid == watched_window &&
        (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        window_destroyed = true;
        return 0;
    }
    return earlier_error_handler ? earlier_error_handler(display, error) : 0;
}

} // namespace

void prepare_sdl_hints()
{
    // Signals stay the program's: SDL would turn SIGINT and SIGTERM
    // into a quit event that nothing reads while the program draws.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The picture is painted here, pixel by pixel: SDL need not bring in
    // OpenGL for it, which would also make the window again under a
    // new id at the first paint.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A desktop's display only, unless the user names a driver: never
    // the console's framebuffer or an invisible stand-in. Wayland only
    // when its display is named, since its library complains on
    // standard error when it finds none.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, wayland_display_named() ? "x11,wayland" : "x11",
                            SDL_HINT_DEFAULT);
}

// The key of the translation that an SDL key names.
WindowKey window_key(SDL_Keycode k)
{
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return static_cast<WindowKey>(static_cast<int>(WindowKey::f1) + static_cast<int>(k - SDLK_F1));
    if (k >= SDLK_a && k <= SDLK_z)
        return static_cast<WindowKey>(static_cast<int>(WindowKey::a) + static_cast<int>(k - SDLK_a));
    switch (k) {
    case SDLK_UP: return WindowKey::up;
    case SDLK_DOWN: return WindowKey::down;
    case SDLK_LEFT: return WindowKey::left;
    case SDLK_RIGHT: return WindowKey::right;
    case SDLK_HOME: return WindowKey::home;
    case SDLK_END: return WindowKey::end;
    case SDLK_PAGEUP: return WindowKey::pgup;
    case SDLK_PAGEDOWN: return WindowKey::pgdn;
    case SDLK_INSERT: return WindowKey::insert;
    case SDLK_DELETE: return WindowKey::del;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return WindowKey::enter;
    case SDLK_ESCAPE: return WindowKey::escape;
    case SDLK_BACKSPACE: return WindowKey::backspace;
    case SDLK_TAB: return WindowKey::tab;
    default: return WindowKey::other;
    }
}

// The modifiers of the translation that SDL's modifier bits hold.
unsigned window_modifiers(Uint16 mod)
{
    return ((mod & KMOD_SHIFT) ? key_shift : 0u) | ((mod & KMOD_CTRL) ? key_ctrl : 0u) |
           ((mod & KMOD_ALT) ? key_alt : 0u);
}

// BIG5VGA_SCALE when it is a whole number from 1 to max_scale; 0 when it is
// unset; one line on standard error and 0 when it is anything else.
int scale_asked()
{
    const char* text = std::getenv("BIG5VGA_SCALE");
    if (!text || !*text)
        return 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 1 || value > max_scale || text[0] < '0' || text[0] > '9') {
        report("BIG5VGA_SCALE=%s is not a whole number from 1 to %d; using the largest that fits", text,
               max_scale);
        return 0;
    }
    return static_cast<int>(value);
}

// The largest whole scale at which the screen fits width x height pixels,
// at least 1.
int fitting_scale(int width, int height)
{
    return std::clamp(std::min(width / screen_width, height / screen_height), 1, max_scale);
}

bool video_abandoned = false;

// Starts SDL's video on a thread of its own, so that a display that takes
// the connection and never answers costs display_wait and no more: that
// thread is then left where it hangs. The thread holds every signal, so
// that they come to the program's own threads.
VideoStart start_video(std::string* error)
{
    if (video_abandoned) {
        *error = "the display did not answer";
        return VideoStart::unanswered;
    }
    struct Start {
        std::mutex lock;
        std::condition_variable ended;
        bool done = false;
        bool ok = false;
        std::string error;
    };
    const auto start = std::make_shared<Start>();
    const auto run = [start] {
        const bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        const std::string why = ok ? "" : SDL_GetError(); // SDL's error is the thread's own
        const std::lock_guard<std::mutex> hold(start->lock);
        start->ok = ok;
        start->error = why;
        start->done = true;
        start->ended.notify_all();
    };
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    bool threaded = true;
    try {
        std::thread(run).detach();
    } catch (const std::system_error&) {
        threaded = false;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (!threaded)
        run(); // no thread to be had: unbounded, as SDL itself is
    std::unique_lock<std::mutex> hold(start->lock);
    if (!start->ended.wait_for(hold, display_wait, [&] { return start->done; })) {
        video_abandoned = true;
        *error = "the display did not answer within " + std::to_string(display_wait.count()) + " seconds";
        return VideoStart::unanswered;
    }
    if (!start->ok) {
        *error = start->error;
        return VideoStart::failed;
    }
    return VideoStart::started;
}

bool display_lost = false;
bool window_destroyed = false;

void set_display_lost_ending(int (*ending)()) { display_lost_ending = ending; }

// Puts on_display_lost in place of Xlib's own handler of a lost
// connection, and on_x_error before the handler of errors, for an X11
// window. Xlib's functions are found in the library SDL has loaded.
void watch_display_connection(const SDL_SysWMinfo& info)
{
    if (info.subsystem != SDL_SYSWM_X11)
        return;
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib)
        return;
    const auto set_handler =
        reinterpret_cast<decltype(&XSetIOErrorHandler)>(dlsym(xlib, "XSetIOErrorHandler"));
    const auto set_error_handler = reinterpret_cast<decltype(&XSetErrorHandler)>(dlsym(xlib, "XSetErrorHandler"));
    sync_display = reinterpret_cast<decltype(&XSync)>(dlsym(xlib, "XSync"));
    dlclose(xlib); // SDL keeps it loaded
    if (set_handler)
        set_handler(on_display_lost);
    watched_window = info.info.x11.window;
    watched_display = info.info.x11.display;
    window_destroyed = false;
    if (set_error_handler) {
        const auto earlier = set_error_handler(on_x_error);
        // A window made again keeps the handler that was there first.
        if (earlier != on_x_error)
            earlier_error_handler = earlier;
    }
}

// Whether the display's connection has ended (the server went): poll says
// so at once, where SDL would only find nothing to read, again and again.
bool connection_ended(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// Whether the desktop of an X11 window honours a request for full screen:
// a window manager that says it supports _NET_WM_STATE_FULLSCREEN runs.
// Without one nothing acts on the request, though SDL takes the window for
// as large as the desktop. Xlib's functions are found in the library SDL
// has loaded; other desktops (Wayland) always honour it.
bool desktop_does_full_screen(const SDL_SysWMinfo& info)
{
    if (info.subsystem != SDL_SYSWM_X11)
        return true;
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib)
        return true;
    const auto intern = reinterpret_cast<decltype(&XInternAtom)>(dlsym(xlib, "XInternAtom"));
    const auto property = reinterpret_cast<decltype(&XGetWindowProperty)>(dlsym(xlib, "XGetWindowProperty"));
    const auto release = reinterpret_cast<decltype(&XFree)>(dlsym(xlib, "XFree"));
    dlclose(xlib); // SDL keeps it loaded
    if (!intern || !property || !release)
        return true;
    ::Display* display = info.info.x11.display;
    const Atom check = intern(display, "_NET_SUPPORTING_WM_CHECK", True);
    const Atom supported = intern(display, "_NET_SUPPORTED", True);
    const Atom full_screen = intern(display, "_NET_WM_STATE_FULLSCREEN", True);
    if (check == None || supported == None || full_screen == None)
        return false;
    // The atoms the root window's property holds; false when it holds none.
    const auto holds = [&](Atom name, Atom type, Atom wanted) {
        Atom got_type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool found = false;
        if (property(display, DefaultRootWindow(display), name, 0, 4096, False, type, &got_type, &format, &count,
                     &after, &data) == Success &&
            data && format == 32) {
            const auto* items = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long i = 0; i < count && !found; ++i)
                found = wanted == None ? items[i] != 0 : items[i] == wanted;
        }
        if (data)
            release(data);
        return found;
    };
    return holds(check, XA_WINDOW, None) && holds(supported, XA_ATOM, full_screen);
}

// Sizes the hidden window to a whole scale of the screen: the scale
// asked for (0: none), or the largest whose window fits the desktop's
// usable area, which is also what a larger one asked for gets, with one
// line saying so. The smallest size the window may be given is scale 1.
// On a HiDPI desktop a window's pixels outnumber its points: the scale
// counts pixels, and the window is sized in points.
void size_to_scale(SDL_Window* window, int asked)
{
    int points_w = 0, points_h = 0, pixels_w = 0, pixels_h = 0;
    SDL_GetWindowSize(window, &points_w, &points_h);
    SDL_GetWindowSizeInPixels(window, &pixels_w, &pixels_h);
    const double ratio = points_w > 0 && pixels_w > points_w ? static_cast<double>(pixels_w) / points_w : 1.0;
    int scale = std::max(asked, 1);
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        const int fits = fitting_scale(static_cast<int>(usable.w * ratio), static_cast<int>(usable.h * ratio));
        if (asked > fits)
            report("BIG5VGA_SCALE=%d makes a window of %dx%d pixels, larger than the desktop's usable %dx%d; "
                   "using %d, the largest that fits",
                   asked, screen_width * asked, screen_height * asked, static_cast<int>(usable.w * ratio),
                   static_cast<int>(usable.h * ratio), fits);
        if (asked == 0 || asked > fits)
            scale = fits;
    }
    const auto points = [ratio](int pixels) { return static_cast<int>(pixels / ratio + 0.5); };
    SDL_SetWindowMinimumSize(window, points(screen_width), points(screen_height));
    const int width = points(screen_width * scale);
    const int height = points(screen_height * scale);
    if (width != points_w || height != points_h) {
        SDL_SetWindowSize(window, width, height);
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
}


WindowFit fit_screen(int width, int height)
{
    const int scale = fitting_scale(width, height);
    return WindowFit{scale, (width - screen_width * scale) / 2, (height - screen_height * scale) / 2};
}

void FullScreenSwitch::learn(const SDL_SysWMinfo& info) { honoured_ = desktop_does_full_screen(info); }

void FullScreenSwitch::toggle(SDL_Window* window)
{
    if (sized_to_desktop_) {
        sized_to_desktop_ = false;
        SDL_SetWindowSize(window, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window, windowed_.x, windowed_.y);
        return;
    }
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (full || honoured_) {
        if (SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
            report("cannot switch full screen: %s", SDL_GetError());
        return;
    }
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        report("cannot switch full screen: %s", SDL_GetError());
        return;
    }
    SDL_GetWindowPosition(window, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window, &windowed_.w, &windowed_.h);
    sized_to_desktop_ = true;
    SDL_SetWindowPosition(window, usable.x, usable.y);
    SDL_SetWindowSize(window, usable.w, usable.h);
}

SDL_Window* make_window(const char* title, FullScreenSwitch& full_screen, int* x11_fd, std::string* error)
{
    *x11_fd = -1;
    const int asked = scale_asked();
    SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          screen_width * std::max(asked, 1), screen_height * std::max(asked, 1),
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (!window) {
        *error = SDL_GetError();
        return nullptr;
    }
    size_to_scale(window, asked);
    SDL_ShowWindow(window);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE) {
        if (info.subsystem == SDL_SYSWM_X11)
            *x11_fd = ConnectionNumber(info.info.x11.display);
        full_screen.learn(info);
        watch_display_connection(info);
    }
    SDL_StartTextInput();
    return window;
}

// The window's surface is painted directly when it has 32-bit pixels, else
// the canvas is, and blitted into it.
void WindowPicture::present(SDL_Window* window, const Framebuffer& screen, int top, int bottom)
{
    if (top >= bottom)
        return;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) {
        report_once(SDL_GetError());
        return;
    }
    SDL_Surface* target = surface;
    if (surface->format->BytesPerPixel != 4) {
        if (!canvas_ || canvas_->w != surface->w || canvas_->h != surface->h) {
            release();
            canvas_ = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_ARGB8888);
            if (!canvas_) {
                report_once(SDL_GetError());
                return;
            }
        }
        target = canvas_;
    }
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) {
        report_once(SDL_GetError());
        return;
    }
    const bool whole = top == 0 && bottom == screen_height;
    const WindowFit fit = fit_screen(target->w, target->h);
    SDL_Rect band{0, 0, target->w, target->h};
    if (!whole)
        band = SDL_Rect{fit.left, fit.top + top * fit.scale, screen_width * fit.scale, (bottom - top) * fit.scale};
    std::uint32_t colours[colour_count];
    for (int i = 0; i < colour_count; ++i)
        colours[i] = SDL_MapRGB(target->format, vga_palette[i].r, vga_palette[i].g, vga_palette[i].b);
    paint_fitted(screen, fit, static_cast<std::uint8_t*>(target->pixels), target->pitch, target->w, target->h, band.y,
                 band.y + band.h, colours, SDL_MapRGB(target->format, 0, 0, 0), whole);
    if (SDL_MUSTLOCK(target))
        SDL_UnlockSurface(target);
    if (target != surface && SDL_BlitSurface(target, &band, surface, &band) != 0) {
        report_once(SDL_GetError());
        return;
    }
    if (SDL_UpdateWindowSurfaceRects(window, &band, 1) != 0)
        report_once(SDL_GetError());
}

void WindowPicture::release()
{
    if (canvas_)
        SDL_FreeSurface(canvas_);
    canvas_ = nullptr;
}

void WindowPicture::report_once(const char* why)
{
    if (failed_)
        return;
    failed_ = true;
    report("cannot paint the window: %s", why);
}

bool asks_repaint(Uint8 window_event)
{
    switch (window_event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED: return true;
    default: return false;
    }
}

void close_window(SDL_Window** window, WindowPicture& picture, bool* video)
{
    if (display_lost)
        return;
    if (*window) {
        SDL_DestroyWindow(*window);
        // The requests that destroy a window already gone fail too: their
        // errors are taken here, while on_x_error is the handler, not when
        // SDL closes the display after putting Xlib's own back.
        if (window_destroyed && watched_display && sync_display)
            sync_display(watched_display, False);
        watched_display = nullptr;
        watched_window = 0;
    }
    *window = nullptr;
    picture.release();
    if (*video)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    *video = false;
}

} // namespace platform
