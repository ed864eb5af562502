// The event window: the framebuffer in an SDL2 window that hands its
// events on as they are (see eventwindow.hpp), for big5vga-term. The demo's
// window (window_display.cpp) turns the same events into DOS key codes
// instead; both start SDL, make, size and paint the window, switch full
// screen and meet a display that hangs or goes away the same way
// (sdlwindow.hpp).

#include "platform/window/eventwindow.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen/framebuffer.hpp"
#include "platform/window/sdlfunctions.hpp"
#include "platform/window/sdlwindow.hpp"
#include "platform/window/xselection.hpp"
#include "text/report.hpp"

namespace platform {
namespace {

WindowEvent event_of(WindowEvent::Kind kind)
{
    WindowEvent event;
    event.kind = kind;
    return event;
}

int button_of(Uint8 button)
{
    switch (button) {
    case SDL_BUTTON_LEFT: return mousebutton::left;
    case SDL_BUTTON_MIDDLE: return mousebutton::middle;
    case SDL_BUTTON_RIGHT: return mousebutton::right;
    default: return 0;
    }
}

class SdlEventWindow final : public EventWindow {
public:
    SdlEventWindow() = default;
    SdlEventWindow(const SdlEventWindow&) = delete;
    SdlEventWindow& operator=(const SdlEventWindow&) = delete;
    ~SdlEventWindow() override { close_window(); }

    bool open(const char* title, std::string* error)
    {
        prepare_sdl_hints();
        if (start_video(error) != VideoStart::started)
            return false;
        video_ = true;
        window_ = make_window(title, full_screen_, &x11_fd_, error);
        if (!window_) {
            close_window();
            return false;
        }
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11)
            x11_window_ = info.info.x11.window;
        return true;
    }

    void show(const Framebuffer& screen, int top, int bottom) override
    {
        shown_ = &screen;
        if (!window_)
            return;
        if (repaint_) {
            present(0, screen_height);
            return;
        }
        present(std::clamp(top, 0, screen_height), std::clamp(bottom, 0, screen_height));
    }

    void take_events(std::vector<WindowEvent>& events) override
    {
        SDL_Event event;
        while (window_ && SDL_PollEvent(&event) == 1)
            handle(event, events);
        if (window_ && window_destroyed && !destroyed_said_) {
            // Gone from outside: closed, as with the close button.
            destroyed_said_ = true;
            events.push_back(event_of(WindowEvent::Kind::close));
        }
        if (repaint_ && shown_)
            present(0, screen_height);
    }

    int wait_fd() const override { return window_ ? x11_fd_ : -1; }

    int wait_ms() const override
    {
        if (!window_)
            return -1;
        // Events that SDL already holds would not wake a poll, and nor
        // would those Xlib read in while the window was painted: they wait
        // in its queue, the connection's descriptor already drained. The
        // pump moves them into SDL's.
        if (repaint_)
            return 0;
        SDL_PumpEvents();
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE)
            return 0;
        return x11_fd_ >= 0 ? -1 : event_step_ms;
    }

    void set_typing_place(int x, int y, int width, int height) override
    {
        if (!window_)
            return;
        int points_w = 0, points_h = 0, pixels_w = 0, pixels_h = 0;
        SDL_GetWindowSize(window_, &points_w, &points_h);
        SDL_GetWindowSizeInPixels(window_, &pixels_w, &pixels_h);
        const double ratio = points_w > 0 && pixels_w > 0 ? static_cast<double>(pixels_w) / points_w : 1.0;
        const WindowFit fit = fit_screen(pixels_w, pixels_h);
        const auto points = [ratio](int pixels) { return static_cast<int>(pixels / ratio); };
        SDL_Rect place{points(fit.left + x * fit.scale), points(fit.top + y * fit.scale), points(width * fit.scale),
                       points(height * fit.scale)};
        SDL_SetTextInputRect(&place);
    }

    void abandon() override
    {
        picture_.release();
        window_ = nullptr;
        video_ = false;
        x11_fd_ = -1;
        x11_window_ = 0;
    }

    void set_clipboard(std::string_view text) override
    {
        if (window_ && SDL_SetClipboardText(std::string(text).c_str()) != 0)
            report("cannot set the clipboard: %s", SDL_GetError());
    }

    void set_primary(std::string_view text) override
    {
        if (window_ && SDL_SetPrimarySelectionText(std::string(text).c_str()) != 0)
            report("cannot set the primary selection: %s", SDL_GetError());
    }

    std::string clipboard() override { return window_ ? taken(SDL_GetClipboardText()) : std::string(); }
    std::string primary() override { return window_ ? taken(SDL_GetPrimarySelectionText()) : std::string(); }

    SelectionText clipboard_text(std::size_t limit) override
    {
        return selection_text("CLIPBOARD", limit, [this] { return clipboard(); });
    }
    SelectionText primary_text(std::size_t limit) override
    {
        return selection_text("PRIMARY", limit, [this] { return primary(); });
    }

    void set_title(std::string_view text) override
    {
        if (window_)
            SDL_SetWindowTitle(window_, std::string(text).c_str());
    }

private:
    // A selection read from X directly, where the window is on X and does
    // not own it itself; else SDL's copy.
    template <typename SdlText> SelectionText selection_text(const char* name, std::size_t limit, SdlText sdl_text)
    {
        if (!window_)
            return {};
        if (x11_window_ != 0) {
            if (std::optional<SelectionText> read = read_x_selection(name, x11_window_, limit))
                return *std::move(read);
        }
        SelectionText got;
        got.text = sdl_text();
        if (got.text.size() > limit) {
            got.too_large = true;
            got.size = got.text.size();
            got.text.clear();
        }
        return got;
    }

    // SDL's copy of a text, which the caller frees.
    static std::string taken(char* text)
    {
        std::string copy = text ? text : "";
        if (text)
            SDL_free(text);
        return copy;
    }

    void handle(const SDL_Event& event, std::vector<WindowEvent>& events)
    {
        switch (event.type) {
        case SDL_QUIT: events.push_back(event_of(WindowEvent::Kind::close)); return;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                events.push_back(event_of(WindowEvent::Kind::close));
                return;
            }
            if (asks_repaint(event.window.event))
                repaint_ = true;
            // Keys that went down or up elsewhere.
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                modifiers_ = window_modifiers(static_cast<Uint16>(SDL_GetModState()));
            return;
        case SDL_KEYDOWN: key_down(event.key, events); return;
        case SDL_KEYUP: modifiers_ = window_modifiers(event.key.keysym.mod); return;
        case SDL_TEXTINPUT: {
            WindowEvent text = event_of(WindowEvent::Kind::text);
            text.text = event.text.text;
            events.push_back(std::move(text));
            return;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const int button = button_of(event.button.button);
            if (button == 0)
                return;
            WindowEvent press = event_of(event.type == SDL_MOUSEBUTTONDOWN ? WindowEvent::Kind::press
                                                                        : WindowEvent::Kind::release);
            press.button = button;
            press.modifiers = modifiers_;
            place(event.button.x, event.button.y, press);
            events.push_back(press);
            return;
        }
        case SDL_MOUSEMOTION: {
            WindowEvent motion = event_of(WindowEvent::Kind::motion);
            motion.left_held = (event.motion.state & SDL_BUTTON_LMASK) != 0;
            for (const int b : {SDL_BUTTON_LEFT, SDL_BUTTON_MIDDLE, SDL_BUTTON_RIGHT})
                if (event.motion.state & SDL_BUTTON(b))
                    motion.buttons_held |= 1u << button_of(static_cast<Uint8>(b));
            motion.modifiers = modifiers_;
            place(event.motion.x, event.motion.y, motion);
            events.push_back(motion);
            return;
        }
        case SDL_MOUSEWHEEL: {
            int steps = event.wheel.y;
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                steps = -steps;
            if (steps == 0)
                return; // a sideways turn
            WindowEvent wheel = event_of(WindowEvent::Kind::wheel);
            wheel.wheel_steps = steps;
            wheel.modifiers = modifiers_;
            place(event.wheel.mouseX, event.wheel.mouseY, wheel);
            events.push_back(wheel);
            return;
        }
        default: return;
        }
    }

    void key_down(const SDL_KeyboardEvent& key, std::vector<WindowEvent>& events)
    {
        const SDL_Keysym& keysym = key.keysym;
        const unsigned held = window_modifiers(keysym.mod);
        modifiers_ = held;
        if ((keysym.sym == SDLK_RETURN || keysym.sym == SDLK_KP_ENTER) && (held & key_alt)) {
            toggle_full_screen();
            return;
        }
        WindowEvent pressed = event_of(WindowEvent::Kind::key);
        pressed.modifiers = held;
        pressed.repeat = key.repeat != 0;
        pressed.key = window_key(keysym.sym);
        // A printable key's keycode is its unshifted character.
        if (keysym.sym >= 0x20 && keysym.sym < 0x7F)
            pressed.character = static_cast<char32_t>(keysym.sym);
        else if (pressed.key == WindowKey::other)
            return; // a modifier, or a key that types only what comes as text
        events.push_back(pressed);
    }

    // The framebuffer pixel under the window point (x, y).
    void place(int x, int y, WindowEvent& event) const
    {
        int points_w = 0, points_h = 0, pixels_w = 0, pixels_h = 0;
        SDL_GetWindowSize(window_, &points_w, &points_h);
        SDL_GetWindowSizeInPixels(window_, &pixels_w, &pixels_h);
        const double ratio = points_w > 0 ? static_cast<double>(pixels_w) / points_w : 1.0;
        const WindowFit fit = fit_screen(pixels_w, pixels_h);
        event.x = std::clamp((static_cast<int>(x * ratio) - fit.left) / fit.scale, 0, screen_width - 1);
        event.y = std::clamp((static_cast<int>(y * ratio) - fit.top) / fit.scale, 0, screen_height - 1);
    }

    void toggle_full_screen()
    {
        full_screen_.toggle(window_);
        repaint_ = true;
    }

    void close_window()
    {
        platform::close_window(&window_, picture_, &video_);
    }

    // Paints framebuffer rows top to bottom - 1 (all of the window,
    // margins included, when they are the whole screen) and updates that
    // band of the window.
    void present(int top, int bottom)
    {
        if (top == 0 && bottom == screen_height)
            repaint_ = false;
        if (window_ && shown_)
            picture_.present(window_, *shown_, top, bottom);
    }

    bool video_ = false;
    SDL_Window* window_ = nullptr;
    bool destroyed_said_ = false;
    WindowPicture picture_;
    FullScreenSwitch full_screen_;
    int x11_fd_ = -1;
    unsigned long x11_window_ = 0; // the window's X id, when it is on X
    // The modifiers held as of the event being handled: SDL's own state is
    // that after every event it has read, which a mouse event before a
    // key in the same batch must not take.
    unsigned modifiers_ = 0;
    const Framebuffer* shown_ = nullptr;
    bool repaint_ = true;
};

} // namespace

std::unique_ptr<EventWindow> open_event_window(const char* title, std::string* error)
{
    if (video_abandoned) {
        *error = "the display did not answer";
        return nullptr;
    }
    if (!load_sdl(error))
        return nullptr;
    auto window = std::make_unique<SdlEventWindow>();
    if (!window->open(title, error))
        return nullptr;
    return window;
}

} // namespace platform
