#include "tools/term/input.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/keyboard/terminal.hpp"
#include "tools/term/keymap.hpp"
#include "tools/term/pty_channel.hpp"

namespace termtool {
namespace {

CellPlace place_of(const platform::WindowEvent& event)
{
    return CellPlace{std::clamp(event.y / cell_height, 0, rows - 1), std::clamp(event.x / cell_width, 0, columns - 1)};
}

} // namespace

Input::Input(const Options& options, platform::EventWindow* window, View& view, Charset& charset, InputHost& host)
    : options_(options), window_(window), view_(view), charset_(charset), host_(host)
{
    // Standard input played as the file (--play -) is the file's, not
    // keys: its end ends the run.
    if (options_.play && *options_.play == "-")
        stdin_done_ = true;
    else if (!window_)
        // The command gets its keys as they are typed, Ctrl+C among them,
        // as it would in a terminal of its own.
        stdin_raw_ = platform::terminal_enter_raw(STDIN_FILENO, platform::SignalKeys::passed);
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
        if (event.button == platform::mousebutton::left) {
            if (event.y < rows * cell_height)
                view_.select_from(place_of(event));
            else
                view_.select_none();
        } else if (event.button == platform::mousebutton::middle) {
            paste(window_->primary());
        }
        host_.changed();
        return;
    case Kind::motion:
        if (event.left_held && view_.selecting()) {
            view_.select_to(place_of(event));
            host_.changed();
        }
        return;
    case Kind::release:
        if (event.button != platform::mousebutton::left || !view_.selecting())
            return;
        if (!view_.selection_spans()) {
            view_.select_none();
        } else {
            const std::string text = view_.selected_text([this](std::span<const ansi::Cell> row, int first, int last) {
                return charset_.cells_to_utf8(row, first, last);
            });
            window_->set_clipboard(text);
            window_->set_primary(text);
        }
        host_.changed();
        return;
    }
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
        host_.end();
        return;
    }
    // Any other key only brings the live screen back.
    if (view_.paged_back()) {
        view_.to_live();
        host_.changed();
        return;
    }
    if (event.key == WindowKey::insert && shift && !(event.modifiers & (platform::key_ctrl | platform::key_alt))) {
        paste(window_->clipboard());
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

// Pasted text goes as typed text does, lines ended by CR as Enter ends
// them, bracketed when the command asked for that. Other control
// characters are left out: an ESC in the clipboard could end the bracket
// early and have the rest taken for typed commands.
void Input::paste(const std::string& text)
{
    if (text.empty() || host_.waiting_for_key())
        return;
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (c == '\n' || c == '\r')
            lines.push_back('\r');
        else if (c == '\t' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F))
            lines.push_back(c);
    }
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
