#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/window/eventwindow.hpp"
#include "tools/term/clock.hpp"
#include "tools/term/view.hpp"

// When the view is painted, and where what is painted goes. As on the
// VGA, the screen is painted at most once a frame (70 a second); blink
// shows for 16 frames and hides for 16, the cursor for 8 and 8, and only a
// window animates. The bands painted go to the window and the cursor's
// place to its input method. A screen still for half a second after a
// change is saved as a snapshot (BIG5VGA_SNAPSHOTS).
namespace termtool {

class Painting {
public:
    // window: where the bands go; nullptr headless. start: the phase of
    // the blink and the cursor.
    Painting(View& view, platform::EventWindow* window, Clock::time_point start);

    // Something to paint (a selection, the status line) at the next frame.
    void changed() { changed_ = true; }
    // What is shown changed: painted at the next frame, saved once still.
    void fresh() { changed_ = fresh_ = true; }

    // Whether a paint is due: a frame after the last one when something
    // changed; in a window, when the blink or the cursor turns.
    bool due(Clock::time_point now) const;

    // Paints the view (whose status line the caller has set) and shows
    // the bands painted in the window.
    void paint(Clock::time_point now);

    // Saves the snapshot that is due once the screen has been still.
    void snapshot_when_still(Clock::time_point now);

    // When the next paint or snapshot falls due, or nullopt when none does.
    std::optional<Clock::time_point> next_due(Clock::time_point now) const;

    // The last paint, at the end: a snapshot when the screen changed
    // since the last one though it has not been still, and the screen as
    // PNG into snapshot when given (--snapshot). False when that cannot be
    // written, said on standard error.
    bool paint_last(Clock::time_point now, const std::optional<std::string>& snapshot);

private:
    bool blink_on(Clock::time_point now) const;
    bool cursor_on(Clock::time_point now) const;
    // When the next animation step falls due, if anything animates.
    std::optional<Clock::time_point> next_animation(Clock::time_point now) const;

    View& view_;
    platform::EventWindow* window_;
    Clock::time_point start_;
    bool changed_ = true; // something to paint
    bool fresh_ = false;  // what is shown changed: a snapshot is due once it is still
    bool painted_blink_ = true;
    bool painted_cursor_ = true;
    bool snapshot_due_ = false;
    CellPlace typing_place_{-1, -1}; // the cursor, where the input method was last told
    Clock::time_point last_paint_{};
    Clock::time_point still_until_{};
};

} // namespace termtool
