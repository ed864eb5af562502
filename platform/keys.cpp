#include "platform/keys.hpp"

#include "platform/keysource.hpp"
#include "platform/video.hpp"

int getch()
{
    platform::video_key_wait_begins();
    return platform::next_key_code();
}
