// A program for the window tests: enters graphics mode, paints a pattern
// with every colour and single-pixel detail, then prints the code of every
// key wait on its own line until the waits return -1, and "end" at the end.

#include <cstdio>

#include "platform/keyboard/keys.hpp"
#include "platform/screen/framebuffer.hpp"
#include "platform/screen/graphics.hpp"

int main()
{
    int driver = VGA;
    int mode = VGAHI;
    initgraph(&driver, &mode, "");
    auto& screen = platform::framebuffer();
    for (int y = 0; y < platform::screen_height; ++y)
        for (int x = 0; x < platform::screen_width; ++x)
            screen.at(x, y) = static_cast<std::uint8_t>((x + 3 * y + (x / 5) * (y / 7)) % 16);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        const int code = getch();
        std::printf("%d\n", code);
        std::fflush(stdout);
        if (code < 0)
            break;
    }
    closegraph();
    std::printf("end\n");
    return 0;
}
