#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/windowkeys.hpp"

// A window for a program that wants more of the desktop than the DOS key
// codes of the key waits: keys with their modifiers, typed text from the
// input method, the mouse, the clipboard and the primary selection, and a
// descriptor to poll beside its own. It shows the one framebuffer at the
// window's whole-number scale, as the demo's window does, but a band of
// rows at a time, so that a program that changes a few cells repaints a
// few rows. The window knows nothing of what the program makes of events.
namespace platform {

struct Framebuffer;

namespace mousebutton {
inline constexpr int left = 1;
inline constexpr int middle = 2;
inline constexpr int right = 3;
} // namespace mousebutton

struct WindowEvent {
    enum class Kind : std::uint8_t {
        key,     // a key went down, or repeats while held
        text,    // text typed, or composed by the input method (UTF-8)
        press,   // a mouse button went down
        release, // a mouse button came up
        motion,  // the mouse moved
        wheel,   // the mouse's wheel turned
        close,   // the close button or the window manager asks the window to go
    };
    Kind kind = Kind::key;
    // The key (windowkeys.hpp); a key that types a character also gives
    // that character, unshifted: 'a' for A (WindowKey::a), '1' for 1 and
    // ! (WindowKey::other). 0 for the keys that type none.
    WindowKey key = WindowKey::other;
    char32_t character = 0;
    // key_shift, key_ctrl, key_alt held with a key or a mouse event.
    unsigned modifiers = 0;
    bool repeat = false;       // the key is held and repeats
    std::string text;          // Kind::text
    int button = 0;            // press, release: a mousebutton
    bool left_held = false;    // motion: the left button is down
    unsigned buttons_held = 0; // motion: bit 1 << mousebutton for each button down
    int wheel_steps = 0;       // wheel: notches turned, > 0 away from the user
    // press, release, motion, wheel: the framebuffer pixel under the mouse,
    // clamped to the screen.
    int x = 0;
    int y = 0;
};

// A selection as taken whole, or what kept it from being taken.
struct SelectionText {
    std::string text;       // UTF-8
    bool too_large = false; // it holds more than the limit asked
    std::uint64_t size = 0; // too_large: its size, or the least it holds when it does not say
    std::string error;      // why a text that was there could not be had whole
};

class EventWindow {
public:
    virtual ~EventWindow() = default;

    // Shows pixel rows top to bottom - 1 of screen; the rest of the window
    // keeps what it last showed. The window keeps a reference to screen, to
    // paint it whole again when the desktop asks (exposed, resized, full
    // screen).
    virtual void show(const Framebuffer& screen, int top, int bottom) = 0;

    // Moves every event the window has into events, in order, after what
    // it holds. Alt+Enter switches full screen here and gives no event.
    virtual void take_events(std::vector<WindowEvent>& events) = 0;

    // The descriptor that becomes readable when events may have come, or
    // -1 when there is none to wait on (then wait_ms() is short).
    virtual int wait_fd() const = 0;
    // Milliseconds a program may wait before calling take_events again:
    // 0 when events are already held, -1 for no limit.
    virtual int wait_ms() const = 0;

    // Where the text being typed goes, in framebuffer pixels: an input
    // method shows what it composes, and its candidates, beside it.
    virtual void set_typing_place(int x, int y, int width, int height) = 0;

    // The display's connection has ended (wait_fd() hung up): the window
    // is forgotten without another word to the display, which would only
    // end the program from inside Xlib. Every call after it does nothing.
    virtual void abandon() = 0;

    // Puts UTF-8 text on the desktop's clipboard and primary selection; the
    // window answers other programs that ask for them while it is open.
    virtual void set_clipboard(std::string_view text) = 0;
    virtual void set_primary(std::string_view text) = 0;
    // What the clipboard and the primary selection hold, as UTF-8; empty
    // when nothing, or nothing textual.
    virtual std::string clipboard() = 0;
    virtual std::string primary() = 0;
    // The clipboard or the primary selection whole, however large, up to
    // limit bytes: taken from the display directly where SDL's copy
    // cannot be had whole (a transfer in pieces, INCR). Past limit the
    // text is empty and too_large set; unreadable or empty, both unset.
    virtual SelectionText clipboard_text(std::size_t limit) = 0;
    virtual SelectionText primary_text(std::size_t limit) = 0;

    // Titles the window; text is UTF-8, shown as it is.
    virtual void set_title(std::string_view text) = 0;
};

// A window titled title, scaled by BIG5VGA_SCALE as the demo's window is.
// nullptr, with the reason in *error, when no desktop display can be opened.
std::unique_ptr<EventWindow> open_event_window(const char* title, std::string* error);

// What the program does when Xlib finds the display gone in the middle of
// a call, where nothing of SDL's may run again: ending() is called, and the
// program exits with the status it returns (1 when none is set).
void set_display_lost_ending(int (*ending)());

} // namespace platform
