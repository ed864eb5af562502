#include "tools/term/input.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/keyboard/terminal.hpp"
#include "tools/term/colourtext.hpp"
#include "tools/term/keymap.hpp"
#include "tools/term/pty_channel.hpp"

namespace termtool {
namespace {

CellPlace place_of(const platform::WindowEvent& event)
{
    return CellPlace{std::clamp(event.y / cell_height, 0, rows - 1), std::clamp(event.x / cell_width, 0, columns - 1)};
}

bool on_screen(const platform::WindowEvent& event) { return event.y < rows * cell_height; }

// The wheel moves this many lines, or sends this many arrows, a notch.
constexpr int wheel_lines = 3;

} // namespace

Input::Input(const Options& options, platform::EventWindow* window, View& view, Charset& charset, InputHost& host)
    : options_(options), window_(window), view_(view), charset_(charset), host_(host)
{
    // Standard input played as the file (--play -) is the file's, not
    // keys: its end ends the run.
    if (options_.play && *options_.play == "-")
        stdin_done_ = true;
    else if (!window_)
        // A command gets its keys as they are typed, Ctrl+C among them, as
        // it would in a terminal of its own; a played file takes no keys,
        // and Ctrl+C ends it.
        stdin_raw_ = platform::terminal_enter_raw(
            STDIN_FILENO, options_.play ? platform::SignalKeys::live : platform::SignalKeys::passed);
}

Input::~Input()
{
    if (stdin_raw_)
        platform::terminal_restore();
}

void Input::read_standard_input()
{
    char buffer[piece];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (n <= 0)
        stdin_done_ = true;
    // A key ends the wait once the command ended or the file is shown, and
    // so does the input's end; keys while a file plays are dropped.
    if (host_.waiting_for_key()) {
        host_.end();
        return;
    }
    if (n > 0)
        host_.send(std::string_view(buffer, static_cast<std::size_t>(n)));
    else
        host_.input_ended();
}

void Input::take_events()
{
    events_.clear();
    window_->take_events(events_);
    for (const platform::WindowEvent& event : events_)
        handle(event);
    // A key's text comes with it, never in a later batch.
    text_belongs_to_key_ = false;
    send_alt_key();
}

// Alt with a character key: ESC and the character typed, which the text
// that follows the key gives with Shift applied (Alt+Shift+1 is ESC !); the
// key's own bytes when no text follows.
void Input::send_alt_key()
{
    if (alt_key_.empty())
        return;
    host_.send(alt_key_);
    alt_key_.clear();
}

void Input::handle(const platform::WindowEvent& event)
{
    using Kind = platform::WindowEvent::Kind;
    const bool after_key = text_belongs_to_key_;
    text_belongs_to_key_ = false;
    if (event.kind == platform::WindowEvent::Kind::text && !alt_key_.empty()) {
        alt_key_.clear();
        std::string bytes = "\x1b";
        charset_.from_utf8(event.text, &bytes);
        host_.send(bytes);
        return;
    }
    send_alt_key();
    switch (event.kind) {
    case Kind::close: host_.hang_up(); return;
    case Kind::key: key(event); return;
    case Kind::text:
        if (after_key || host_.waiting_for_key())
            return;
        typed(event.text);
        return;
    case Kind::press:
    case Kind::release:
    case Kind::motion:
    case Kind::wheel: mouse(event); return;
    }
}

void Input::mouse(const platform::WindowEvent& event)
{
    using Kind = platform::WindowEvent::Kind;
    const bool shift = (event.modifiers & platform::key_shift) != 0;
    // Paged back, the cells shown are not the command's; once it ended,
    // nobody reads the reports.
    const bool tracking = view_.screen().modes().mouse_tracking != 0 && !view_.paged_back() && !host_.waiting_for_key();
    bool own = shift || !tracking;
    if (event.kind == Kind::press)
        own_press_ = own;
    else if (event.kind == Kind::release || (event.kind == Kind::motion && event.buttons_held != 0))
        own = own_press_;
    if (own)
        own_mouse(event);
    else
        report_mouse(event);
}

void Input::report_mouse(const platform::WindowEvent& event)
{
    using Kind = platform::WindowEvent::Kind;
    if (!on_screen(event))
        return;
    MouseEvent report;
    const CellPlace place = place_of(event);
    report.row = place.row;
    report.column = place.column;
    report.modifiers = event.modifiers;
    switch (event.kind) {
    case Kind::press:
    case Kind::release:
        report.action = event.kind == Kind::press ? MouseAction::press : MouseAction::release;
        report.button = event.button - 1;
        reported_motion_ = place;
        break;
    case Kind::motion:
        // Motion is reported as xterm does it, once a cell: the window's
        // events come a pixel at a time.
        if (place == reported_motion_)
            return;
        reported_motion_ = place;
        report.action = MouseAction::motion;
        report.button = 3;
        for (const int button :
             {platform::mousebutton::left, platform::mousebutton::middle, platform::mousebutton::right})
            if (report.button == 3 && (event.buttons_held & (1u << button)))
                report.button = button - 1;
        break;
    case Kind::wheel:
        report.action = MouseAction::wheel;
        report.button = event.wheel_steps > 0 ? 0 : 1;
        for (int notch = 0; notch < std::abs(event.wheel_steps); ++notch)
            host_.send(mouse_report(view_.screen().modes(), report));
        return;
    default: return;
    }
    host_.send(mouse_report(view_.screen().modes(), report));
}

void Input::own_mouse(const platform::WindowEvent& event)
{
    using Kind = platform::WindowEvent::Kind;
    const bool ctrl = (event.modifiers & platform::key_ctrl) != 0;
    switch (event.kind) {
    case Kind::press:
        if (event.button == platform::mousebutton::left) {
            if (on_screen(event)) {
                pressed_at_ = place_of(event);
                ctrl_press_ = ctrl;
                moved_ = false;
                view_.select_from(pressed_at_);
            } else {
                view_.select_none();
            }
        } else if (event.button == platform::mousebutton::middle) {
            paste(window_->primary_text(PtyChannel::typed_room), PasteKind::plain);
        }
        host_.changed();
        return;
    case Kind::motion:
        if (event.left_held && view_.selecting()) {
            const CellPlace place = place_of(event);
            moved_ = moved_ || place != pressed_at_;
            view_.select_to(place);
            host_.changed();
        }
        return;
    case Kind::release:
        if (event.button != platform::mousebutton::left || !view_.selecting())
            return;
        if (ctrl_press_ && !moved_) {
            // A click: the link under it, if any, opens.
            view_.select_none();
            const std::string url =
                link_at(view_.link_text(), static_cast<std::size_t>(pressed_at_.row * columns + pressed_at_.column));
            if (!url.empty())
                host_.note(links_.open(url));
        } else if (!view_.selection_spans()) {
            view_.select_none();
        } else {
            copy_selection();
        }
        host_.changed();
        return;
    case Kind::wheel: wheel(event); return;
    default: return;
    }
}

// The selection to the clipboard and the primary selection: its text, or
// with Ctrl its colour text.
void Input::copy_selection()
{
    const auto to_utf8 = [this](std::span<const ansi::Cell> row, int first, int last) {
        return charset_.cells_to_utf8(row, first, last);
    };
    std::string text;
    if (ctrl_press_) {
        int simplified = 0;
        text = view_.selected_colour_text(to_utf8, &simplified);
        if (simplified != 0)
            host_.note("copied with colours; " + std::to_string(simplified) + " two-colour character" +
                       (simplified == 1 ? "" : "s") + " in the colour of its first half");
    } else {
        text = view_.selected_text(to_utf8);
    }
    window_->set_clipboard(text);
    window_->set_primary(text);
}

// The wheel pages through the scrollback; on the alternate screen, where a
// pager or an editor runs, it is arrow keys, as common terminals make it.
void Input::wheel(const platform::WindowEvent& event)
{
    const int lines = wheel_lines * std::abs(event.wheel_steps);
    if (view_.screen().modes().alternate && !view_.paged_back()) {
        if (host_.waiting_for_key())
            return;
        platform::WindowEvent arrow;
        arrow.key = event.wheel_steps > 0 ? platform::WindowKey::up : platform::WindowKey::down;
        const std::string bytes = key_bytes(arrow, view_.screen().modes().application_cursor, options_.backspace);
        for (int i = 0; i < lines; ++i)
            host_.send(bytes);
        return;
    }
    if (event.wheel_steps > 0)
        view_.scroll_back(lines);
    else
        view_.scroll_forward(lines);
    host_.changed();
}

void Input::key(const platform::WindowEvent& event)
{
    using platform::WindowKey;
    // A key that types a character and does anything here but type it
    // takes the text that SDL sends after it; the other keys type none.
    text_belongs_to_key_ = event.character != 0;
    const bool paging_key = event.key == WindowKey::pgup || event.key == WindowKey::pgdn;
    const bool shift = (event.modifiers & platform::key_shift) != 0;
    if (paging_key && (shift || host_.waiting_for_key())) {
        if (event.key == WindowKey::pgup)
            view_.page_back();
        else
            view_.page_forward();
        host_.changed();
        return;
    }
    if (host_.waiting_for_key()) {
        // Enter held down from typing into the command repeats: not a
        // choice made on the status line.
        const bool enter = event.key == WindowKey::enter && !(event.modifiers & ~platform::key_shift);
        if (enter && event.repeat)
            return;
        if (!(enter && host_.run_again()))
            host_.end();
        return;
    }
    // Any other key only brings the live screen back.
    if (view_.paged_back()) {
        view_.to_live();
        host_.changed();
        return;
    }
    // Shift+Insert pastes the clipboard; with Ctrl as colour text for a
    // BBS editor. Other modifiers leave Insert to the key table.
    const unsigned held = event.modifiers & (platform::key_shift | platform::key_ctrl | platform::key_alt);
    if (event.key == WindowKey::insert &&
        (held == platform::key_shift || held == (platform::key_shift | platform::key_ctrl))) {
        paste(window_->clipboard_text(PtyChannel::typed_room),
              held == platform::key_shift ? PasteKind::plain : PasteKind::colour);
        return;
    }
    const std::string bytes = key_bytes(event, view_.screen().modes().application_cursor, options_.backspace);
    if (bytes.empty() && event.character != 0)
        text_belongs_to_key_ = false;
    if (!bytes.empty() && event.character != 0 && (event.modifiers & platform::key_alt) &&
        !(event.modifiers & platform::key_ctrl)) {
        host_.note(std::string());
        alt_key_ = bytes;
        return;
    }
    if (!bytes.empty())
        host_.note(std::string());
    const ansi::Screen& screen = view_.screen();
    if (options_.dbcs_keys && dbcs_key_times(event, screen.row(screen.cursor_row()), screen.cursor_column()) == 2)
        host_.send(bytes + bytes);
    else
        host_.send(bytes);
}

void Input::typed(std::string_view text)
{
    std::string bytes;
    if (charset_.from_utf8(text, &bytes) != 0)
        host_.note(refusal(text));
    else
        host_.note(std::string());
    host_.send(bytes);
}

std::string Input::refusal(std::string_view text) const
{
    std::string shown;
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x80 && c >= 0x20)
            shown.push_back(c);
    const std::string what = std::string(encoding_label(options_.encoding)) + " lacks a character typed";
    return what + (shown.empty() ? "" : " with '" + shown + "'") + ": not sent";
}

// Pasted text goes as typed text does (pastetext.hpp), bracketed when the
// command asked for that. A paste too large for the queue to the command
// is refused whole, never cut.
void Input::paste(const platform::SelectionText& taken, PasteKind kind)
{
    if (host_.waiting_for_key())
        return;
    if (taken.too_large) {
        host_.note("a paste of " + size_text(taken.size) + " is past the limit of " +
                   size_text(PtyChannel::typed_room) + ": not sent");
        return;
    }
    if (!taken.error.empty()) {
        host_.note("cannot paste: " + taken.error);
        return;
    }
    if (taken.text.empty())
        return;
    const std::string lines = pasted_lines(taken.text, kind, options_.escape_key);
    std::string bytes;
    const std::size_t lacking = charset_.from_utf8(lines, &bytes);
    if (lacking != 0)
        host_.note(std::to_string(lacking) + " pasted character" + (lacking == 1 ? "" : "s") + " not in " +
                   encoding_label(options_.encoding) + ": left out");
    else
        host_.note(std::string());
    if (bytes.empty())
        return;
    if (view_.screen().modes().bracketed_paste)
        bytes = "\x1b[200~" + bytes + "\x1b[201~";
    host_.send(bytes);
}

} // namespace termtool
