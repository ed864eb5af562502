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
#include "platform/sdlwindow.hpp"
#include "platform/windowkeys.hpp"

namespace platform {
namespace {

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
        prepare_sdl_hints();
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
        size_to_scale(window_, asked);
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
        std::uint32_t colours[colour_count];
        for (int i = 0; i < colour_count; ++i)
            colours[i] = SDL_MapRGB(target->format, vga_palette[i].r, vga_palette[i].g, vga_palette[i].b);

        // Before the first screen is shown, a black one.
        static const Framebuffer blank{};
        paint_fitted(shown_ ? *shown_ : blank, fit_screen(target->w, target->h),
                     static_cast<std::uint8_t*>(target->pixels), target->pitch, target->w, target->h, 0, target->h,
                     colours, black, true);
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
