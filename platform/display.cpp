#include "display.hpp"

#include <cstdlib>
#include <cstring>

#include "report.hpp"

namespace platform {

std::unique_ptr<Display> open_display()
{
    const char* video = std::getenv("BIG5VGA_VIDEO");
    if (video && std::strcmp(video, "window") == 0)
        report("no window display in this build; running headless");
    else if (video && *video && std::strcmp(video, "headless") != 0)
        report("BIG5VGA_VIDEO=%s is neither window nor headless; running headless", video);
    return open_headless_display();
}

} // namespace platform
