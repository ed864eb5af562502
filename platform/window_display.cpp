// The window display: the framebuffer in an SDL2 window, and the window's
// keys as a key source beside standard input.
//
// The window is painted only when a key wait begins and when it must be
// repainted while the program waits (exposed, resized, full screen
// toggled). A wait blocks in the key sources' one poll(): on X11 it waits on
// the X connection and pumps SDL's events when that is readable; where no
// descriptor can be had it wakes in short steps to pump them.


#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/display.hpp"
#include "platform/framebuffer.hpp"
#include "platform/keysource.hpp"
#include "platform/report.hpp"
#include "platform/sdlfunctions.hpp"
#include "platform/windowkeys.hpp"

namespace platform {
namespace {

constexpr int max_scale = 16;

// Without a descriptor to wait on, how long a wait sleeps between looks
// at SDL's events.
constexpr int event_step_ms = 10;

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

// How long a display may take to answer the connection.
constexpr auto display_wait = std::chrono::seconds(3);

// Set once SDL's start was left hanging on its thread: SDL is never
// called again in this process.
bool video_abandoned = false;

enum class VideoStart { started, failed, unanswered };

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

// Set when Xlib found the display's connection gone: nothing of SDL's may
// be called after that, not even to close the window.
bool display_lost = false;

// Xlib's handler of a connection that broke under a call (the X server
// ended): one line of ours, and the program ends with status 1, its
// terminal put back by its exit handlers. Xlib would end it anyway, in
// words of its own, when this returned.
int on_display_lost(::Display*)
{
    display_lost = true;
    report("the display closed the connection");
    std::exit(1);
}

// Puts on_display_lost in place of Xlib's own handler, for an X11 window.
// Xlib's functions are found in the library SDL has loaded.
void watch_display_connection(const SDL_SysWMinfo& info)
{
    if (info.subsystem != SDL_SYSWM_X11)
        return;
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib)
        return;
    const auto set_handler =
        reinterpret_cast<decltype(&XSetIOErrorHandler)>(dlsym(xlib, "XSetIOErrorHandler"));
    dlclose(xlib); // SDL keeps it loaded
    if (set_handler)
        set_handler(on_display_lost);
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

class WindowDisplay final : public Display, public KeySource {
public:
    WindowDisplay() = default;
    WindowDisplay(const WindowDisplay&) = delete;
    WindowDisplay& operator=(const WindowDisplay&) = delete;

    ~WindowDisplay() override
    {
        key_source_leave(*this);
        close_window();
    }

    // Opens the window; false with SDL's reason in *error when it cannot,
    // and *unanswered set when the display never answered.
    bool open(std::string* error, bool* unanswered)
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
        const VideoStart started = start_video(error);
        *unanswered = started == VideoStart::unanswered;
        if (started != VideoStart::started)
            return false;
        video_ = true;

        // Made hidden at the scale asked for, then sized once its pixels
        // are known, so that it is first shown at the size it keeps.
        const int asked = scale_asked();
        window_ = SDL_CreateWindow("big5vga", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   screen_width * std::max(asked, 1), screen_height * std::max(asked, 1),
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
        if (!window_) {
            *error = SDL_GetError();
            close_window();
            return false;
        }
        size_to_scale(asked);
        SDL_ShowWindow(window_);

        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE) {
            if (info.subsystem == SDL_SYSWM_X11)
                x11_fd_ = ConnectionNumber(info.info.x11.display);
            full_screen_honoured_ = desktop_does_full_screen(info);
            watch_display_connection(info);
        }

        SDL_StartTextInput();
        key_source_join(*this);
        return true;
    }

    void show(const Framebuffer& screen) override
    {
        shown_ = &screen;
        present();
    }

    bool take(DosKey& key) override
    {
        pump();
        if (keys_.empty())
            return false;
        key = keys_.front();
        keys_.erase(keys_.begin());
        return true;
    }

    int wait_fd() const override { return window_ ? x11_fd_ : -1; }

    int wait_ms() const override
    {
        if (!window_)
            return -1;
        // Events that SDL already holds would not wake the poll.
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE)
            return 0;
        return x11_fd_ >= 0 ? -1 : event_step_ms;
    }

    void readable() override
    {
        if (x11_fd_ >= 0 && connection_ended(x11_fd_)) {
            lost();
            return;
        }
        pump();
    }

    void timed_out() override { pump(); }

private:
    // Sizes the hidden window to a whole scale of the screen: the scale
    // asked for (0: none), or the largest whose window fits the desktop's
    // usable area, which is also what a larger one asked for gets, with one
    // line saying so. The smallest size the window may be given is scale 1.
    // On a HiDPI desktop a window's pixels outnumber its points: the scale
    // counts pixels, and the window is sized in points.
    void size_to_scale(int asked)
    {
        int points_w = 0, points_h = 0, pixels_w = 0, pixels_h = 0;
        SDL_GetWindowSize(window_, &points_w, &points_h);
        SDL_GetWindowSizeInPixels(window_, &pixels_w, &pixels_h);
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
        SDL_SetWindowMinimumSize(window_, points(screen_width), points(screen_height));
        const int width = points(screen_width * scale);
        const int height = points(screen_height * scale);
        if (width != points_w || height != points_h) {
            SDL_SetWindowSize(window_, width, height);
            SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
    }

    // Takes every event SDL has, until none is left, so that nothing stays
    // queued while the wait blocks.
    void pump()
    {
        if (!window_)
            return;
        for (;;) {
            SDL_Event event;
            while (window_ && SDL_PollEvent(&event) == 1)
                handle(event);
            if (!window_ || !repaint_)
                return;
            // Painting talks to the display, which may queue further events.
            present();
        }
    }

    void handle(const SDL_Event& event)
    {
        const bool after_press = text_follows_press_;
        text_follows_press_ = false;
        switch (event.type) {
        case SDL_QUIT:
            closed();
            return;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
            case SDL_WINDOWEVENT_CLOSE: closed(); return;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESIZED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_RESTORED: repaint_ = true; return;
            default: return;
            }
        case SDL_KEYDOWN: {
            const SDL_Keysym& keysym = event.key.keysym;
            if ((keysym.sym == SDLK_RETURN || keysym.sym == SDLK_KP_ENTER) && (keysym.mod & KMOD_ALT)) {
                toggle_full_screen();
                return;
            }
            const DosKey key = pressed_key(window_key(keysym.sym), window_modifiers(keysym.mod));
            if (key.count == 0)
                return;
            keys_.push_back(key);
            // Alt+letter may come with the letter as text as well: that
            // text is part of this key, not a key of its own.
            text_follows_press_ = true;
            return;
        }
        case SDL_TEXTINPUT:
            if (after_press)
                return;
            typed_keys(event.text.text, keys_);
            return;
        default: return;
        }
    }

    // Full screen as the desktop gives it; where nothing honours that (X
    // with no window manager, or one without full screen), the window is
    // sized to the desktop's usable area itself, and put back after.
    // Either way the picture is painted whole and centred at the size the
    // window then has.
    void toggle_full_screen()
    {
        repaint_ = true;
        if (sized_to_desktop_) {
            sized_to_desktop_ = false;
            SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
            SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
            return;
        }
        const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
        if (full || full_screen_honoured_) {
            if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
                report("cannot switch full screen: %s", SDL_GetError());
            return;
        }
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
            report("cannot switch full screen: %s", SDL_GetError());
            return;
        }
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
        sized_to_desktop_ = true;
        SDL_SetWindowPosition(window_, usable.x, usable.y);
        SDL_SetWindowSize(window_, usable.w, usable.h);
    }

    // The display went away under the window: nothing of SDL's is touched
    // again (it would talk to the dead connection), and the run goes on
    // without the window, its keys from standard input alone.
    void lost()
    {
        report("the display closed the connection; going on without the window");
        window_ = nullptr;
        canvas_ = nullptr;
        video_ = false;
        x11_fd_ = -1;
        keys_.clear();
        key_source_leave(*this);
    }

    // The window's close button or the window manager: the window goes, and
    // every key wait from now on returns at once.
    void closed()
    {
        close_window();
        key_waits_end();
    }

    void close_window()
    {
        if (display_lost)
            return;
        if (window_)
            SDL_DestroyWindow(window_);
        window_ = nullptr;
        if (canvas_)
            SDL_FreeSurface(canvas_);
        canvas_ = nullptr;
        if (video_)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        video_ = false;
        keys_.clear();
    }

    // Paints the screen last shown, at the largest whole scale that fits
    // the window's pixels, centred on black.
    void present()
    {
        repaint_ = false;
        if (!window_)
            return;
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface) {
            report_once(SDL_GetError());
            return;
        }
        SDL_Surface* target = surface;
        if (surface->format->BytesPerPixel != 4) {
            if (!canvas_ || canvas_->w != surface->w || canvas_->h != surface->h) {
                if (canvas_)
                    SDL_FreeSurface(canvas_);
                canvas_ = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_ARGB8888);
                if (!canvas_) {
                    report_once(SDL_GetError());
                    return;
                }
            }
            target = canvas_;
        }
        paint(target);
        if (target != surface && SDL_BlitSurface(target, nullptr, surface, nullptr) != 0) {
            report_once(SDL_GetError());
            return;
        }
        if (SDL_UpdateWindowSurface(window_) != 0)
            report_once(SDL_GetError());
    }

    void paint(SDL_Surface* target)
    {
        if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) {
            report_once(SDL_GetError());
            return;
        }
        const Uint32 black = SDL_MapRGB(target->format, 0, 0, 0);
        Uint32 colours[colour_count];
        for (int i = 0; i < colour_count; ++i)
            colours[i] = SDL_MapRGB(target->format, vga_palette[i].r, vga_palette[i].g, vga_palette[i].b);

        const int scale = fitting_scale(target->w, target->h);
        const int width = screen_width * scale;
        const int height = screen_height * scale;
        const int left = (target->w - width) / 2;
        const int top = (target->h - height) / 2;
        auto* base = static_cast<std::uint8_t*>(target->pixels);
        for (int y = 0; y < target->h; ++y) {
            auto* row = reinterpret_cast<Uint32*>(base + static_cast<std::ptrdiff_t>(y) * target->pitch);
            const int sy = y - top;
            if (!shown_ || sy < 0 || sy >= height) {
                std::fill(row, row + target->w, black);
                continue;
            }
            const std::uint8_t* line = &shown_->pixels[static_cast<std::size_t>(sy / scale) * screen_width];
            for (int x = 0; x < target->w; ++x) {
                const int sx = x - left;
                row[x] = sx < 0 || sx >= width ? black : colours[line[sx / scale] & 15];
            }
        }
        if (SDL_MUSTLOCK(target))
            SDL_UnlockSurface(target);
    }

    // One line is enough: the next paint would fail the same way.
    void report_once(const char* why)
    {
        if (paint_failed_)
            return;
        paint_failed_ = true;
        report("cannot paint the window: %s", why);
    }

    bool video_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Surface* canvas_ = nullptr;
    int x11_fd_ = -1;
    const Framebuffer* shown_ = nullptr;
    bool repaint_ = false;
    bool text_follows_press_ = false;
    bool paint_failed_ = false;
    bool full_screen_honoured_ = true;
    bool sized_to_desktop_ = false;
    SDL_Rect windowed_{}; // where the window was before it was sized to the desktop
    std::vector<DosKey> keys_;
};

} // namespace

std::unique_ptr<Display> open_window_display(std::string* error, bool* unanswered)
{
    bool hung = video_abandoned;
    if (hung) {
        *error = "the display did not answer";
        if (unanswered)
            *unanswered = true;
        return nullptr;
    }
    if (!load_sdl(error))
        return nullptr;
    auto window = std::make_unique<WindowDisplay>();
    const bool opened = window->open(error, &hung);
    if (unanswered)
        *unanswered = hung;
    if (!opened)
        return nullptr;
    return window;
}

} // namespace platform
