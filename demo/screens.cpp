/*
 * Draws each entry of a fixed table as a cascade of sixteen copies on a cleared screen and waits
 * for a key before the next. Graphics mode must already be open, and it is left open.
 */
#include "demo/screens.hpp"

#include <cstdint>

#include "platform/keyboard/keys.hpp"
#include "platform/screen/graphics.hpp"
#include "render/writers.hpp"

namespace {

// "TOVA 中文點陣字型顯示─範例測試！" in Big5.
const char big5sample[] = "TOVA \xA4\xA4\xA4\xE5\xC2\x49\xB0\x7D\xA6\x72\xAB\xAC\xC5\xE3\xA5\xDC"
                          "\xA2\x77\xBD\x64\xA8\xD2\xB4\xFA\xB8\xD5\xA1\x49";
// Five ASCII bytes and 14 two-byte characters make 33; an escape lost or added stops the build.
static_assert(sizeof big5sample - 1 == 33);

const char englishsample[] = "Institute of Varnholm at Elsbury-Quintvale";

struct Screen {
    void (*writer)(const char*, std::int16_t, std::int16_t, std::int16_t, std::uint8_t);
    const char* text;
    std::int16_t gap;
};

const Screen screens[] = {
    {writetext24, big5sample, 1},
    {writetext24, englishsample, 0},
    {writetext15, big5sample, 1},
    {writetext15, englishsample, 0},
};

} // namespace

void demoscreens()
{
    for (const Screen& screen : screens) {
        cleardevice();
        for (std::int16_t i = 0; i < 16; ++i)
            screen.writer(screen.text, static_cast<std::int16_t>(8 * i), static_cast<std::int16_t>(16 * i), screen.gap,
                          static_cast<std::uint8_t>(i));
        getch();
    }
}
