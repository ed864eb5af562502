// putstrip at random places with random row counts, strips and colours,
// several strips an input. Each call is checked pixel by pixel against what
// the strip painter promises: an 8-pixel strip of 3 to 47 rows is painted
// where it starts on the screen and its right column fits, its rows below
// the screen dropped; set bits take the colour's low 4 bits; clear bits and
// every other pixel stay as they were. Anything else, row counts outside
// the range included, paints nothing and reads no strip byte: the strip is
// a buffer of exactly the row count, so a read past it is ASan's to see.
//
// Input, repeated: mode (1 byte: bit 0 a raw row count, bit 1 a raw x,
// bit 2 a raw y, else each is drawn from a range around the screen), rows,
// x, y (2 bytes each), colour (1 byte), then the strip's bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzzinput.hpp"
#include "fuzz/screencheck.hpp"
#include "render/strip.hpp"
#include "tests/support/screenmodel.hpp"

namespace {

platform::Framebuffer model;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    fuzz::start_pattern(model);
    for (int call = 0; call < 16 && !in.empty(); ++call) {
        const auto mode = in.take<std::uint8_t>();
        const auto rows = static_cast<std::int16_t>((mode & 1) ? in.take<std::int16_t>() : in.between(-2, 50));
        const auto x = static_cast<std::int16_t>((mode & 2) ? in.take<std::int16_t>() : in.between(-12, 652));
        const auto y = static_cast<std::int16_t>((mode & 4) ? in.take<std::int16_t>() : in.between(-30, 500));
        const auto colour = in.take<std::uint8_t>();

        std::vector<std::uint8_t> strip(static_cast<std::size_t>(std::max<int>(rows, 0)));
        const std::size_t given = std::min(strip.size(), in.left());
        std::copy(in.rest(), in.rest() + given, strip.begin());
        in.skip(given);

        putstrip(strip.data(), rows, x, y, colour);
        testsupport::paint_strip(model, strip.data(), rows, x, y, colour);
        fuzz::check_screen(model, "putstrip");
    }
    return 0;
}
