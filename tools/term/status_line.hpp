#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/term/clock.hpp"
#include "tools/term/options.hpp"
#include "tools/term/view.hpp"

// The status line under the screen: on the left the command (or a note
// about what was typed or pasted); on the right, never cut, how the
// command ended and what a key does then, whether the view is paged back,
// whether the double-byte keys are on, and the encoding.
namespace termtool {

// What the right side tells, from the session's state at a paint.
struct StatusFacts {
    std::optional<int> ended_with; // the command's status once it ended (128 + N: signal N)
    bool shown = false;            // a played file is shown whole
    bool window = false;           // in a window, where a key then ends the terminal
    bool scrollback = false;       // the view is paged back
    bool dbcs_keys = false;        // --dbcs-keys is on
    bool again = false;            // Enter runs the ended command again
};

class StatusLine {
public:
    // encoding: the one the right side names and the left side is shown in.
    explicit StatusLine(Encoding encoding);

    // Sets the left side to the command line (or the played file's name),
    // in the screen's bytes: Big5, or ASCII with '?' for code page 437.
    void set_command(const std::vector<std::string>& words);

    // Shows a note in the command's place from now on, replacing any other
    // at once. An empty one clears the note, but not before it has been
    // shown for note_time: a key that comes at once must not take away
    // what it is about before it is read (expire clears it then).
    void set_note(std::string text, Clock::time_point now);
    // Whether a note is shown.
    bool noting() const { return !note_.empty(); }
    // When a note asked to go will go, or nullopt when none waits to.
    std::optional<Clock::time_point> next_due() const;
    // Clears the note whose time has come; true when it did.
    bool expire(Clock::time_point now);

    // How long a note stays at least.
    static constexpr std::chrono::seconds note_time{3};

    // Sets the view's status line from what is shown and facts.
    void show(View& view, const StatusFacts& facts) const;

private:
    Encoding encoding_;
    std::string command_;
    std::string note_;
    Clock::time_point note_since_{};
    bool note_to_go_ = false; // cleared once note_time has passed
};

} // namespace termtool
