// The window display: the framebuffer in an SDL2 window, and the window's
// keys as a key source beside standard input.
//
// The window is painted only when a key wait begins and when it must be
// repainted while the program waits (exposed, resized, full screen
// toggled). A wait blocks in the key sources' one poll(): on X11 it waits on
// the X connection and pumps SDL's events when that is readable; where no
// descriptor can be had it wakes in short steps to pump them.

#include "platform/window/window_display.hpp"

#include <memory>
#include <string>
#include <vector>

#include "platform/keyboard/keysource.hpp"
#include "platform/screen/display.hpp"
#include "platform/screen/framebuffer.hpp"
#include "platform/window/sdlfunctions.hpp"
#include "platform/window/sdlwindow.hpp"
#include "platform/window/windowkeys.hpp"
#include "text/report.hpp"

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

        window_ = make_window("big5vga", full_screen_, &x11_fd_, error);
        if (!window_) {
            close_window();
            return false;
        }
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
            if (window_ && window_destroyed) {
                closed(); // gone from outside, as with the close button
                return;
            }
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
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                closed();
                return;
            }
            if (asks_repaint(event.window.event))
                repaint_ = true;
            return;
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

    void toggle_full_screen()
    {
        repaint_ = true;
        full_screen_.toggle(window_);
    }

    // The display went away under the window: nothing of SDL's is touched
    // again (it would talk to the dead connection), and the run goes on
    // without the window, its keys from standard input alone.
    void lost()
    {
        report("the display closed the connection; going on without the window");
        window_ = nullptr;
        picture_.release();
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
        platform::close_window(&window_, picture_, &video_);
        keys_.clear();
    }

    // Paints the screen last shown, at the largest whole scale that fits
    // the window's pixels, centred on black; before the first screen is
    // shown, a black one.
    void present()
    {
        repaint_ = false;
        static const Framebuffer blank{};
        if (window_)
            picture_.present(window_, shown_ ? *shown_ : blank, 0, screen_height);
    }

    bool video_ = false;
    SDL_Window* window_ = nullptr;
    WindowPicture picture_;
    FullScreenSwitch full_screen_;
    int x11_fd_ = -1;
    const Framebuffer* shown_ = nullptr;
    bool repaint_ = false;
    bool text_follows_press_ = false;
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

// The window offers its display to the screen before main. Nothing calls
// this, so every program that links the room asks for its symbol
// (platform/window/CMakeLists.txt) and so links it in.
extern "C" [[gnu::constructor]] void big5vga_window_offer() { platform::offer_window_display(platform::open_window_display); }
