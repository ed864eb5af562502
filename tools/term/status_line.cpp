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
        for (const char c : text)
            command_.push_back(static_cast<unsigned char>(c) < 0x80 ? c : '?');
        return;
    }
    Charset utf8(Encoding::utf8);
    utf8.to_screen(text, &command_);
}

void StatusLine::show(View& view, const StatusFacts& facts) const
{
    std::string right = encoding_label(encoding_);
    if (facts.ended_with) {
        const int status = *facts.ended_with;
        std::string end = status > 128
                              ? "ended by signal " + std::to_string(status - 128) + ", status " + std::to_string(status)
                              : "ended with status " + std::to_string(status);
        if (facts.window)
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
