#include "render/strip.hpp"

#include "platform/graphics.hpp"

namespace {

// Image buffer: header, rows x P plane bytes, and the two bytes imagesize
// counts after them. 6 + rows * 4 fits for at most 47 rows.
constexpr int imagebytes = 196;
constexpr int minrows = 3;
constexpr int maxrows = (imagebytes - 6) / 4;
static_assert(maxrows == 47);

} // namespace

void putstrip(const std::uint8_t* strip, std::int16_t rows, std::int16_t x, std::int16_t y, std::uint8_t colour)
{
    if (rows < minrows || rows > maxrows)
        return;

    std::uint8_t image[imagebytes];
    const auto size = static_cast<std::int16_t>(imagesize(x, y, x + 7, y + rows - 1));
    getimage(x, y, x + 7, y + rows - 1, image);

    // Block image: two header words, then each row's planes, colour bit
    // P - 1 first. The size is 6 + rows * P, so this division gives P.
    const auto planes = static_cast<std::int16_t>((size - 4) / rows);
    for (std::int16_t i = 0; i < rows; ++i) {
        for (std::int16_t j = 0; j < planes; ++j) {
            const std::uint8_t s = strip[i];
            std::uint8_t& b = image[4 + i * planes + j];
            const std::uint8_t m = (colour & (1 << (planes - 1 - j))) ? 0xFF : 0x00;
            b = static_cast<std::uint8_t>((s & m) | (b & ~s));
        }
    }

    putimage(x, y, image, COPY_PUT);
}
