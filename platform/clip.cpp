#include "platform/clip.hpp"

#include <algorithm>

#include "platform/framebuffer.hpp"

namespace platform {

int drawn_rows(int left, int top, int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    if (left < 0 || top < 0 || top >= screen_height)
        return 0;
    // Asked as width against the room left of the edge: left + width - 1
    // would wrap for a left near INT_MAX, onto the screen.
    if (width > screen_width - left)
        return 0;
    return std::min(height, screen_height - top);
}

} // namespace platform
