// The window display: the framebuffer in an SDL2 window, and the window's
// keys as a key source beside standard input.
//
// The window is painted only when a key wait begins and when it must be
// repainted while the program waits (exposed, resized, full screen
// toggled). A wait blocks in the key sources' one poll(): on X11 it waits on
// the X connection and pumps SDL's events when that is readable; where no
// descriptor can be had it wakes in short steps to pump them.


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

#include "display.hpp"
#include "doskeys.hpp"
#include "framebuffer.hpp"
#include "keysource.hpp"
#include "report.hpp"
#include "sdlfunctions.hpp"

namespace platform {
namespace {

constexpr int max_scale = 16;

// Without a descriptor to wait on, how long a wait sleeps between looks
// at SDL's events.
constexpr int event_step_ms = 10;

// Code page 437's upper half, 128 to 255, as Unicode.
constexpr char32_t cp437_upper[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The code a typed character gives: itself when printable ASCII, its code
// page 437 byte when it has one, else -1.
int typed_code(char32_t c)
{
    if (c >= 0x20 && c < 0x7F)
        return static_cast<int>(c);
    for (int i = 0; i < 128; ++i)
        if (cp437_upper[i] == c)
            return 128 + i;
    return -1;
}

// Decodes UTF-8 text into code points; a malformed sequence gives
// U+FFFD, which has no code.
template <typename Each>
void each_code_point(const char* text, Each each)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    while (*s) {
        const unsigned char lead = *s++;
        int more = 0;
        char32_t c = lead;
        if (lead >= 0xF0 && lead < 0xF8) {
            more = 3;
            c = lead & 0x07;
        } else if (lead >= 0xE0) {
            more = 2;
            c = lead & 0x0F;
        } else if (lead >= 0xC0) {
            more = 1;
            c = lead & 0x1F;
        } else if (lead >= 0x80) {
            each(U'\uFFFD');
            continue;
        }
        for (; more > 0; --more) {
            if ((*s & 0xC0) != 0x80)
                break;
            c = (c << 6) | (*s++ & 0x3F);
        }
        each(more == 0 ? c : U'\uFFFD');
    }
}

// The second code of F1-F12 with the modifiers held, Alt before Ctrl
// before Shift, as the BIOS ranked them.
int function_scan(int number, Uint16 mod)
{
    if (number <= 10) {
        const int base = (mod & KMOD_ALT)    ? doskey::alt_f1
                         : (mod & KMOD_CTRL) ? doskey::ctrl_f1
                         : (mod & KMOD_SHIFT) ? doskey::shift_f1
                                              : doskey::f1;
        return base + number - 1;
    }
    const int base = (mod & KMOD_ALT)    ? doskey::alt_f11
                     : (mod & KMOD_CTRL) ? doskey::ctrl_f11
                     : (mod & KMOD_SHIFT) ? doskey::shift_f11
                                          : doskey::f11;
    return base + number - 11;
}

// The DOS key a key press gives by itself, without text input: count 0
// when it gives none here (a printable key, whose character comes as text).
DosKey pressed_key(const SDL_Keysym& keysym)
{
    const SDL_Keycode k = keysym.sym;
    const Uint16 mod = keysym.mod;
    auto two = [](int scan) { return DosKey{{0, scan}, 2}; };
    auto one = [](int code) { return DosKey{{code, 0}, 1}; };

    if (k >= SDLK_F1 && k <= SDLK_F12)
        return two(function_scan(static_cast<int>(k - SDLK_F1) + 1, mod));
    switch (k) {
    case SDLK_UP: return two(doskey::up);
    case SDLK_DOWN: return two(doskey::down);
    case SDLK_LEFT: return two(doskey::left);
    case SDLK_RIGHT: return two(doskey::right);
    case SDLK_HOME: return two(doskey::home);
    case SDLK_END: return two(doskey::end);
    case SDLK_PAGEUP: return two(doskey::pgup);
    case SDLK_PAGEDOWN: return two(doskey::pgdn);
    case SDLK_INSERT: return two(doskey::insert);
    case SDLK_DELETE: return two(doskey::del);
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return one(doskey::enter);
    case SDLK_ESCAPE: return one(doskey::escape);
    case SDLK_BACKSPACE: return one(doskey::backspace);
    case SDLK_TAB: return one(doskey::tab);
    default: break;
    }
    if (k >= SDLK_a && k <= SDLK_z) {
        const int letter = static_cast<int>(k - SDLK_a);
        if (mod & KMOD_ALT)
            return two(doskey::letter_scan[letter]);
        if (mod & KMOD_CTRL)
            return one(letter + 1);
    }
    return DosKey{};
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

// Whether the display's connection has ended (the server went): poll says
// so at once, where SDL would only find nothing to read, again and again.
bool connection_ended(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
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

        const int asked = scale_asked();
        int scale = asked;
        if (scale == 0) {
            SDL_Rect usable{};
            scale = SDL_GetDisplayUsableBounds(0, &usable) == 0 ? fitting_scale(usable.w, usable.h) : 1;
        }
        window_ = SDL_CreateWindow("big5vga", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screen_width * scale,
                                   screen_height * scale,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
        if (!window_) {
            *error = SDL_GetError();
            close_window();
            return false;
        }
        fit_real_pixels(asked, scale);
        SDL_ShowWindow(window_);

        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11)
            x11_fd_ = ConnectionNumber(info.info.x11.display);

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
    // On a HiDPI desktop a window's pixels outnumber its points: the scale
    // counts pixels, so the window is sized again in points.
    void fit_real_pixels(int asked, int scale)
    {
        int points_w = 0, points_h = 0, pixels_w = 0, pixels_h = 0;
        SDL_GetWindowSize(window_, &points_w, &points_h);
        SDL_GetWindowSizeInPixels(window_, &pixels_w, &pixels_h);
        if (points_w <= 0 || pixels_w <= points_w)
            return;
        const double ratio = static_cast<double>(pixels_w) / points_w;
        if (asked == 0) {
            SDL_Rect usable{};
            if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
                scale = fitting_scale(static_cast<int>(usable.w * ratio), static_cast<int>(usable.h * ratio));
        }
        SDL_SetWindowSize(window_, static_cast<int>(screen_width * scale / ratio + 0.5),
                          static_cast<int>(screen_height * scale / ratio + 0.5));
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
            const DosKey key = pressed_key(keysym);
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
            each_code_point(event.text.text, [this](char32_t c) {
                const int code = typed_code(c);
                if (code >= 0)
                    keys_.push_back(DosKey{{code, 0}, 1});
            });
            return;
        default: return;
        }
    }

    void toggle_full_screen()
    {
        const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
        if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
            report("cannot switch full screen: %s", SDL_GetError());
        repaint_ = true;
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
