#include "platform/keys.hpp"

#include "platform/keysource.hpp"
#include "platform/video.hpp"

int getch()
{
    // Before the first wait: a snapshot place that cannot be made is known
    // at once, not after the keys are typed.
    static const bool checked = (platform::video_check_snapshots(), true);
    (void)checked;
    platform::video_key_wait_begins();
    return platform::next_key_code();
}
