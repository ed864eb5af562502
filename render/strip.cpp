#include "render/strip.hpp"

#include <array>
#include <bit>
#include <cstring>

#include "platform/screen/graphics.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Image buffer: header, rows x P plane bytes, and the two bytes imagesize
// counts after them. 6 + rows * 4 fits for at most 47 rows.
constexpr int imagebytes = 196;
constexpr int minrows = 3;
constexpr int maxrows = (imagebytes - 6) / 4;
static_assert(maxrows == 47);
// A strip of the fewest rows has this many planes at most in the buffer.
constexpr int maxplanes = (imagebytes - 6) / minrows;

// Each byte in all four bytes of a word: a strip byte spread over a row's
// four planes.
constexpr std::array<std::uint32_t, 256> fourfold = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t b = 0; b < 256; ++b)
        table[b] = b * 0x01010101u;
    return table;
}();

} // namespace

void putstrip(const std::uint8_t* strip, std::int16_t rows, std::int16_t x, std::int16_t y, std::uint8_t colour)
{
    if (rows < minrows || rows > maxrows)
        return;

    std::uint8_t image[imagebytes];
    const auto size = static_cast<std::int16_t>(imagesize(x, y, x + 7, y + rows - 1));
    getimage(x, y, x + 7, y + rows - 1, image);

    // Block image: two header words, then each row's planes, colour bit
    // P - 1 first. The size is 6 + rows * P, so this division gives P;
    // the usual four are known without it.
    const int planes = size == 6 + 4 * rows ? 4 : (size - 4) / rows;
    std::uint8_t* row = image + 4;
    if (planes == 4) {
        // A row's four plane bytes as one word, in memory order: byte j is
        // 0xFF where colour bit 3 - j is set. A strip byte spread over the
        // word chooses, bit by bit, the colour or what the screen had.
        std::uint32_t colourword = 0;
        for (int j = 0; j < 4; ++j)
            if (colour & (8 >> j))
                colourword |= std::uint32_t{0xFF} << (8 * j);
        if constexpr (std::endian::native == std::endian::big)
            colourword = __builtin_bswap32(colourword);
        int i = 0;
#if defined(__SSE2__)
        // Four rows at once, one 32-bit lane a row, each strip byte
        // spread over its lane by two unpacks. The image is read and
        // written in the pieces getimage writes and putimage reads it in
        // (16 bytes a four rows, the last one to three rows as 4, 8 or
        // 8 + 4 bytes): a read made of two earlier writes waits for them.
        const __m128i colours = _mm_set1_epi32(static_cast<int>(colourword));
        const auto paint = [&](std::uint32_t bytes, __m128i screen) {
            __m128i s = _mm_cvtsi32_si128(static_cast<int>(bytes));
            s = _mm_unpacklo_epi8(s, s);
            s = _mm_unpacklo_epi16(s, s);
            return _mm_or_si128(_mm_and_si128(s, colours), _mm_andnot_si128(s, screen));
        };
        for (; i + 4 <= rows; i += 4) {
            std::uint32_t bytes;
            std::memcpy(&bytes, strip + i, sizeof bytes);
            auto* at = reinterpret_cast<__m128i*>(row + 4 * i);
            _mm_storeu_si128(at, paint(bytes, _mm_loadu_si128(at)));
        }
        if (i < rows && rows >= 4) {
            // The strip's last four bytes, shifted down to its last rows.
            const int tail = rows - i;
            std::uint32_t bytes;
            std::memcpy(&bytes, strip + rows - 4, sizeof bytes);
            bytes >>= 8 * (4 - tail);
            std::uint8_t* at = row + 4 * i;
            std::int32_t last;
            std::memcpy(&last, at + 4 * (tail - 1), sizeof last);
            __m128i screen = _mm_cvtsi32_si128(last);
            if (tail > 1) {
                const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
                screen = tail == 2 ? two : _mm_unpacklo_epi64(two, screen);
            }
            const __m128i painted = paint(bytes, screen);
            if (tail > 1)
                _mm_storel_epi64(reinterpret_cast<__m128i*>(at), painted);
            if (tail != 2) {
                last = _mm_cvtsi128_si32(tail == 1 ? painted : _mm_srli_si128(painted, 8));
                std::memcpy(at + 4 * (tail - 1), &last, sizeof last);
            }
            i = rows;
        }
#endif
        for (row += 4 * i; i < rows; ++i, row += 4) {
            const std::uint32_t s = fourfold[strip[i]];
            std::uint32_t planeword;
            std::memcpy(&planeword, row, sizeof planeword);
            planeword = (s & colourword) | (planeword & ~s);
            std::memcpy(row, &planeword, sizeof planeword);
        }
    } else {
        std::uint8_t masks[maxplanes];
        for (int j = 0; j < planes && j < maxplanes; ++j)
            masks[j] = planes - 1 - j < 8 && (colour >> (planes - 1 - j)) & 1 ? 0xFF : 0x00;
        for (int i = 0; i < rows && planes <= maxplanes; ++i, row += planes)
            for (int j = 0; j < planes; ++j)
                row[j] = static_cast<std::uint8_t>((strip[i] & masks[j]) | (row[j] & ~strip[i]));
    }

    putimage(x, y, image, COPY_PUT);
}
