#include "platform/keyboard/keys.hpp"

#include "platform/keyboard/keysource.hpp"
#include "platform/screen/video.hpp"

int getch()
{
    // Before the first wait: a snapshot place that cannot be made is known
    // at once, not after the keys are typed.
    static const bool checked = (platform::video_check_snapshots(), true);
    (void)checked;
    platform::video_key_wait_begins();
    return platform::next_key_code();
}
