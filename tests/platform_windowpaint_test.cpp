// The window's repaint against a model painted pixel by pixel: every
// window pixel asks which screen pixel, if any, covers it.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/framebuffer.hpp"
#include "platform/windowpaint.hpp"

namespace {

constexpr std::uint32_t black = 0xFF000000u;

// Values no colour has, so that a pixel painted from the wrong colour or
// left unpainted shows.
constexpr std::uint32_t colours[platform::colour_count] = {
    0x01000000, 0x01000001, 0x01000002, 0x01000003, 0x01000004, 0x01000005, 0x01000006, 0x01000007,
    0x01000008, 0x01000009, 0x0100000A, 0x0100000B, 0x0100000C, 0x0100000D, 0x0100000E, 0x0100000F,
};

TEST(WindowPaint, EveryPixelIsTheScreenPixelOverItOrBlack)
{
    static platform::Framebuffer screen;
    std::mt19937 random(25);
    for (auto& p : screen.pixels)
        p = static_cast<std::uint8_t>(random() % 16);

    struct Case {
        int scale, width, height;
    };
    // Exact, centred with odd margins, and smaller than the screen.
    for (const Case c : {Case{1, 640, 480}, Case{2, 1280, 960}, Case{2, 1301, 977}, Case{3, 1925, 1441},
                         Case{1, 601, 455}, Case{2, 1000, 700}}) {
        const int pitch_pixels = c.width + 3; // rows with room after them
        std::vector<std::uint32_t> window(static_cast<std::size_t>(pitch_pixels) * c.height, 0xDEADBEEF);
        platform::paint_scaled(screen, colours, black, c.scale, window.data(),
                               static_cast<std::ptrdiff_t>(pitch_pixels) * 4, c.width, c.height);
        const int left = (c.width - 640 * c.scale) / 2;
        const int top = (c.height - 480 * c.scale) / 2;
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < pitch_pixels; ++x) {
                const std::uint32_t got = window[static_cast<std::size_t>(y) * pitch_pixels + x];
                std::uint32_t want = 0xDEADBEEF;
                if (x < c.width) {
                    const int sx = x - left, sy = y - top;
                    const bool covered = sx >= 0 && sy >= 0 && sx < 640 * c.scale && sy < 480 * c.scale;
                    want = covered ? colours[screen.at(sx / c.scale, sy / c.scale)] : black;
                }
                if (got != want && ++wrong <= 3)
                    ADD_FAILURE() << "scale " << c.scale << ", " << c.width << "x" << c.height << ": pixel (" << x
                                  << ", " << y << ") is " << std::hex << got << ", not " << want;
            }
    }
}

} // namespace
