#include "tools/term/painting.hpp"

#include <vector>

#include "platform/screen/framebuffer.hpp"
#include "platform/screen/snapshot.hpp"
#include "platform/screen/video.hpp"
#include "text/report.hpp"

namespace termtool {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

constexpr nanoseconds frame{1'000'000'000 / 70};
constexpr nanoseconds blink_half = frame * 16;
constexpr nanoseconds cursor_half = frame * 8;
// A screen still this long after a change is saved (BIG5VGA_SNAPSHOTS).
constexpr milliseconds still{500};

} // namespace

Painting::Painting(View& view, platform::EventWindow* window, Clock::time_point start)
    : view_(view), window_(window), start_(start)
{ }

bool Painting::due(Clock::time_point now) const
{
    if (changed_)
        return now >= last_paint_ + frame;
    if (!window_)
        return false;
    return blink_on(now) != painted_blink_ || cursor_on(now) != painted_cursor_;
}

bool Painting::blink_on(Clock::time_point now) const { return !window_ || ((now - start_) / blink_half) % 2 == 0; }

bool Painting::cursor_on(Clock::time_point now) const { return !window_ || ((now - start_) / cursor_half) % 2 == 0; }

std::optional<Clock::time_point> Painting::next_animation(Clock::time_point now) const
{
    if (!window_)
        return std::nullopt;
    std::optional<Clock::time_point> next;
    const auto step = [&](nanoseconds half) {
        const auto at = start_ + ((now - start_) / half + 1) * half;
        if (!next || at < *next)
            next = at;
    };
    if (view_.blinking())
        step(blink_half);
    if (!view_.paged_back() && view_.screen().modes().cursor_visible)
        step(cursor_half);
    return next;
}

std::optional<Clock::time_point> Painting::next_due(Clock::time_point now) const
{
    std::optional<Clock::time_point> next = next_animation(now);
    const auto sooner = [&](Clock::time_point at) {
        if (!next || at < *next)
            next = at;
    };
    if (changed_)
        sooner(last_paint_ + frame);
    if (snapshot_due_)
        sooner(still_until_);
    return next;
}

void Painting::paint(Clock::time_point now)
{
    painted_blink_ = blink_on(now);
    painted_cursor_ = cursor_on(now);
    view_.paint(painted_blink_, painted_cursor_);
    const std::vector<Band> bands = view_.take_bands();
    if (window_) {
        for (const Band& band : bands)
            window_->show(platform::framebuffer(), band.top, band.bottom);
        const CellPlace cursor{view_.screen().cursor_row(), view_.screen().cursor_column()};
        if (cursor != typing_place_) {
            typing_place_ = cursor;
            window_->set_typing_place(cursor.column * cell_width, cursor.row * cell_height, cell_width, cell_height);
        }
    }
    if (fresh_) {
        snapshot_due_ = true;
        still_until_ = now + still;
    }
    changed_ = fresh_ = false;
    // A paint that drew nothing (the cursor's phase turned while it is
    // hidden) holds up nothing: output that comes a moment later is drawn
    // at once, not a frame later.
    if (!bands.empty())
        last_paint_ = now;
}

void Painting::snapshot_when_still(Clock::time_point now)
{
    if (snapshot_due_ && now >= still_until_) {
        snapshot_due_ = false;
        platform::video_snapshot();
    }
}

bool Painting::paint_last(Clock::time_point now, const std::optional<std::string>& snapshot)
{
    const bool unsaved = snapshot_due_ || fresh_;
    changed_ = true;
    fresh_ = false;
    paint(now);
    if (unsaved)
        platform::video_snapshot();
    std::string error;
    if (snapshot && !platform::write_png(*snapshot, platform::framebuffer(), &error)) {
        platform::report("cannot write the snapshot %s", error.c_str());
        return false;
    }
    return true;
}

} // namespace termtool
