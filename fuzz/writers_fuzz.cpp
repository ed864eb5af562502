// The four text writers (and through them big5index, the glyph fetchers and
// the glyph painters) over random byte strings at random x, y, gap and
// colour, with both font sets open from a temporary drive C:. Checked after
// every call, on a screen cleared before it: every pixel is colour 0 or the
// colour's low 4 bits, and no pixel outside the text's rows (y to y + 23,
// or y + 14 for the 15-dot writers) has changed.
//
// Input: writer (1 byte: bits 0-1 writetext24, writetext15, writewide24,
// writewide15; bits 2-4 a raw x, y or gap instead of one from a range
// around the screen), x, y, gap (2 bytes each), colour (1 byte), then the
// text, which ends at the input's end or its first NUL.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "font/fontfiles.hpp"
#include "fuzz/fontdrive.hpp"
#include "fuzz/fuzzinput.hpp"
#include "platform/screen/framebuffer.hpp"
#include "platform/screen/graphics.hpp"
#include "render/writers.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::make_font_drive();
    setenv("BIG5VGA_VIDEO", "headless", 1);
    int driver = VGA;
    int mode = VGAHI;
    initgraph(&driver, &mode, "");
    FUZZ_CHECK(driver == VGA, "initgraph failed: %d", driver);
    openfont24("c:\\et3\\");
    openfont15("c:\\et3\\");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const auto which = in.take<std::uint8_t>();
    const auto x = static_cast<std::int16_t>((which & 4) ? in.take<std::int16_t>() : in.between(-100, 700));
    const auto y = static_cast<std::int16_t>((which & 8) ? in.take<std::int16_t>() : in.between(-30, 500));
    const auto gap = static_cast<std::int16_t>((which & 16) ? in.take<std::int16_t>() : in.between(-40, 40));
    const auto colour = in.take<std::uint8_t>();
    const std::string text(reinterpret_cast<const char*>(in.rest()), in.left());

    cleardevice();
    int rows = 24;
    switch (which & 3) {
    case 0:
        writetext24(text.c_str(), x, y, gap, colour);
        break;
    case 1:
        writetext15(text.c_str(), x, y, gap, colour);
        rows = 15;
        break;
    case 2:
        writewide24(text.c_str(), x, y, gap, colour);
        break;
    default:
        writewide15(text.c_str(), x, y, gap, colour);
        rows = 15;
        break;
    }

    // Row by row: a row that no glyph may reach is compared whole.
    static const std::uint8_t blank[platform::screen_width] = {};
    const auto& screen = platform::framebuffer();
    for (int py = 0; py < platform::screen_height; ++py) {
        const std::uint8_t* row = &screen.pixels[static_cast<std::size_t>(py * platform::screen_width)];
        const bool text_row = py >= y && py < y + rows;
        if (!text_row && std::memcmp(row, blank, sizeof blank) == 0)
            continue;
        for (int px = 0; px < platform::screen_width; ++px) {
            if (row[px] == 0)
                continue;
            FUZZ_CHECK(row[px] == (colour & 15), "pixel (%d, %d) is %d, the colour %d", px, py, row[px], colour);
            FUZZ_CHECK(text_row, "pixel (%d, %d) set outside rows %d to %d", px, py, y, y + rows - 1);
        }
    }
    return 0;
}
