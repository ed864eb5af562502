/*
 * Keeps the left side's two texts, a command converted once to the screen's bytes and a note that
 * stands in for it, and composes the right side anew at each show. A note comes in by set_note,
 * its end is foretold by next_due and carried out by expire. The time is passed in by the caller;
 * no clock is read here.
 */
#include "tools/term/status_line.hpp"

#include "text/controls.hpp"
#include "tools/term/charset.hpp"

namespace termtool {

StatusLine::StatusLine(Encoding encoding) : encoding_(encoding) { }

void StatusLine::set_command(const std::vector<std::string>& words)
{
    std::string joined;
    for (const std::string& word : words)
        joined += (joined.empty() ? "" : " ") + word;
    // Shown as the messages show it, a control by its name, not as a
    // glyph nor carried out.
    const std::string text = platform::shown_controls(joined);
    command_.clear();
    if (encoding_ == Encoding::cp437) {
        // Bytes are replaced one by one, so a character of three UTF-8 bytes becomes three
        // question marks.
        for (const char c : text)
            command_.push_back(static_cast<unsigned char>(c) < 0x80 ? c : '?');
        return;
    }
    Charset utf8(Encoding::utf8);
    utf8.to_screen(text, &command_);
}

void StatusLine::set_note(std::string text, Clock::time_point now)
{
    // A note set at second 10 and dismissed at 11 stays until 13; dismissed at 14, it goes at once
    // through expire.
    if (text.empty()) {
        note_to_go_ = !note_.empty();
        expire(now);
        return;
    }
    note_ = std::move(text);
    note_since_ = now;
    note_to_go_ = false;
}

std::optional<Clock::time_point> StatusLine::next_due() const
{
    if (!note_to_go_)
        return std::nullopt;
    return note_since_ + note_time;
}

bool StatusLine::expire(Clock::time_point now)
{
    if (!note_to_go_ || now < note_since_ + note_time)
        return false;
    note_.clear();
    note_to_go_ = false;
    return true;
}

void StatusLine::show(View& view, const StatusFacts& facts) const
{
    std::string right = encoding_label(encoding_);
    if (facts.dbcs_keys)
        right = "DBCS keys  " + right;
    if (facts.ended_with) {
        const int status = *facts.ended_with;
        // 130 reads "ended by signal 2, status 130"; 128 itself still counts as a plain status.
        std::string end = status > 128
                              ? "ended by signal " + std::to_string(status - 128) + ", status " + std::to_string(status)
                              : "ended with status " + std::to_string(status);
        if (facts.again)
            end += "; Enter reruns, other keys end";
        else if (facts.window)
            end += "; press a key";
        right = end + "  " + right;
    } else if (facts.shown && facts.window) {
        right = "shown; press a key  " + right;
    }
    if (facts.scrollback)
        right = "scrollback  " + right;
    view.set_status(note_.empty() ? command_ : note_, right);
}

} // namespace termtool
