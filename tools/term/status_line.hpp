#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/term/options.hpp"
#include "tools/term/view.hpp"

// The status line under the screen: on the left the command (or a note
// about what was typed or pasted); on the right, never cut, how the
// command ended, whether the view is paged back, and the encoding.
namespace termtool {

// What the right side tells, from the session's state at a paint.
struct StatusFacts {
    std::optional<int> ended_with; // the command's status once it ended (128 + N: signal N)
    bool shown = false;            // a played file is shown whole
    bool window = false;           // in a window, where a key then ends the terminal
    bool scrollback = false;       // the view is paged back
};

class StatusLine {
public:
    // encoding: the one the right side names and the left side is shown in.
    explicit StatusLine(Encoding encoding);

    // Sets the left side to the command line (or the played file's name),
    // in the screen's bytes: Big5, or ASCII with '?' for code page 437.
    void set_command(const std::vector<std::string>& words);

    // Shows text in the command's place until it is cleared or replaced.
    void set_note(std::string text) { note_ = std::move(text); }
    // Whether a note is shown.
    bool noting() const { return !note_.empty(); }

    // Sets the view's status line from what is shown and facts.
    void show(View& view, const StatusFacts& facts) const;

private:
    Encoding encoding_;
    std::string command_;
    std::string note_;
};

} // namespace termtool
