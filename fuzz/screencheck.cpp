#include "fuzz/screencheck.hpp"

#include <cstring>

#include "fuzz/fuzzinput.hpp"

namespace fuzz {

using platform::screen_height;
using platform::screen_width;

void start_pattern(platform::Framebuffer& model)
{
    // Made once: every input starts from it, and painting it pixel by pixel
    // each time would cost more than the calls under test.
    static const platform::Framebuffer pattern = [] {
        platform::Framebuffer m;
        for (int y = 0; y < screen_height; ++y)
            for (int x = 0; x < screen_width; ++x)
                m.at(x, y) = static_cast<std::uint8_t>((x * 5 + y * 3 + (x / 16)) & 15);
        return m;
    }();
    model.pixels = pattern.pixels;
    platform::framebuffer().pixels = pattern.pixels;
}

void check_screen(const platform::Framebuffer& model, const char* what)
{
    const auto& real = platform::framebuffer().pixels;
    if (std::memcmp(real.data(), model.pixels.data(), real.size()) == 0)
        return;
    for (std::size_t i = 0; i < real.size(); ++i)
        FUZZ_CHECK(real[i] == model.pixels[i], "%s: pixel (%zu, %zu) is %d, expected %d", what, i % screen_width,
                   i / screen_width, real[i], model.pixels[i]);
}

} // namespace fuzz
