#include "fuzz/screenmodel.hpp"

#include <cstring>

#include "fuzz/fuzzinput.hpp"
#include "platform/framebuffer.hpp"

namespace fuzz {

static_assert(width == platform::screen_width && height == platform::screen_height);

void start_pattern(ScreenModel& model)
{
    // Made once: every input starts from it, and painting it pixel by pixel
    // each time would cost more than the calls under test.
    static const ScreenModel pattern = [] {
        ScreenModel m;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                m.set(x, y, static_cast<unsigned>(x * 5 + y * 3 + (x / 16)));
        return m;
    }();
    model.pixels = pattern.pixels;
    platform::framebuffer().pixels = pattern.pixels;
}

void check_screen(const ScreenModel& model, const char* what)
{
    const auto& real = platform::framebuffer().pixels;
    if (std::memcmp(real.data(), model.pixels.data(), real.size()) == 0)
        return;
    for (std::size_t i = 0; i < real.size(); ++i)
        FUZZ_CHECK(real[i] == model.pixels[i], "%s: pixel (%zu, %zu) is %d, expected %d", what, i % width, i / width,
                   real[i], model.pixels[i]);
}

} // namespace fuzz
