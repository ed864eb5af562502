// The window's repaint against a model painted pixel by pixel: every
// window pixel asks which screen pixel, if any, covers it.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/screen/framebuffer.hpp"
#include "platform/window/windowpaint.hpp"

namespace {

constexpr std::uint32_t black = 0xFF000000u;
constexpr std::uint32_t untouched = 0xDEADBEEFu;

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
        int y_from, y_to; // the rows painted
        bool margins;
    };
    // Exact, centred with odd margins, smaller than the screen, a band of
    // rows that starts inside a screen line, without the margins.
    for (const Case c : {Case{1, 640, 480, 0, 480, true}, Case{2, 1280, 960, 0, 960, true},
                         Case{2, 1301, 977, 0, 977, true}, Case{3, 1925, 1441, 0, 1441, true},
                         Case{1, 601, 455, 0, 455, true}, Case{2, 1000, 700, 0, 700, true},
                         Case{2, 1301, 977, 101, 333, true}, Case{3, 1925, 1441, 7, 1000, false}}) {
        const platform::WindowFit fit{c.scale, (c.width - 640 * c.scale) / 2, (c.height - 480 * c.scale) / 2};
        const int pitch_pixels = c.width + 3; // rows with room after them
        std::vector<std::uint32_t> window(static_cast<std::size_t>(pitch_pixels) * c.height, untouched);
        platform::paint_fitted(screen, fit, reinterpret_cast<std::uint8_t*>(window.data()), pitch_pixels * 4, c.width,
                               c.height, c.y_from, c.y_to, colours, black, c.margins);
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < pitch_pixels; ++x) {
                const std::uint32_t got = window[static_cast<std::size_t>(y) * pitch_pixels + x];
                const int sx = x - fit.left, sy = y - fit.top;
                const bool covered = sx >= 0 && sy >= 0 && sx < 640 * c.scale && sy < 480 * c.scale;
                std::uint32_t want = untouched;
                if (x < c.width && y >= c.y_from && y < c.y_to && (c.margins || (sx >= 0 && sx < 640 * c.scale)))
                    want = covered ? colours[screen.at(sx / c.scale, sy / c.scale)] : black;
                if (got != want && ++wrong <= 3)
                    ADD_FAILURE() << "scale " << c.scale << ", " << c.width << "x" << c.height << ", rows " << c.y_from
                                  << " to " << c.y_to << ": pixel (" << x << ", " << y << ") is " << std::hex << got
                                  << ", not " << want;
            }
    }
}

} // namespace
