#include "keys.hpp"

#include "keysource.hpp"
#include "video.hpp"

int getch()
{
    platform::video_key_wait_begins();
    return platform::next_key_code();
}
