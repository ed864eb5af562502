#include "platform/screen/graphics.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__) && !defined(BIG5VGA_PORTABLE_PLANES)
#include <emmintrin.h>
// GCC and Clang on x86-64 build AVX2 functions beside the rest; the tests
// build without them too (BIG5VGA_SSE2_PLANES), for processors that lack it.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(BIG5VGA_SSE2_PLANES)
#define BIG5VGA_AVX2_PLANES 1
#include <immintrin.h>
#endif
#endif

#include "platform/screen/blockimage.hpp"
#include "platform/screen/clip.hpp"
#include "platform/screen/framebuffer.hpp"
#include "platform/screen/video.hpp"

using platform::framebuffer;

// The framebuffer exists before and after graphics mode; these calls act on
// it in either state, while only graphics mode shows it.

void initgraph(int* driver, int* mode, const char* /*driverpath*/)
{
    if (*driver != VGA) {
        *driver = grInvalidDriver;
        return;
    }
    if (*mode != VGAHI) {
        *driver = grInvalidMode;
        return;
    }
    framebuffer().pixels.fill(0);
    platform::video_enter();
}

void closegraph() { platform::video_leave(); }

void cleardevice() { framebuffer().pixels.fill(0); }

unsigned imagesize(int left, int top, int right, int bottom)
{
    const long width = static_cast<long>(right) - left + 1;
    const long height = static_cast<long>(bottom) - top + 1;
    if (width <= 0 || height <= 0)
        return 0;
    // The header holds width - 1 and height - 1 in 16 bits: a larger block
    // has no image, whatever its size.
    if (width > 0x10000 || height > 0x10000)
        return 0xFFFFu;
    const long size = static_cast<long>(platform::image_header_bytes) +
                      height * platform::image_planes * ((width + 7) / 8) +
                      static_cast<long>(platform::image_trailer_bytes);
    return size > 0xFFFF ? 0xFFFFu : static_cast<unsigned>(size);
}

namespace {

using platform::image_header_bytes;
using platform::image_planes;
using platform::screen_height;
using platform::screen_width;

// Eight pixels travel as one 64-bit word, the leftmost pixel in its lowest
// byte, so that a row of the screen converts 8 pixels at a time.
std::uint64_t load8(const std::uint8_t* p)
{
    std::uint64_t eight;
    std::memcpy(&eight, p, sizeof eight);
    if constexpr (std::endian::native == std::endian::big)
        eight = __builtin_bswap64(eight);
    return eight;
}

void store8(std::uint8_t* p, std::uint64_t eight)
{
    if constexpr (std::endian::native == std::endian::big)
        eight = __builtin_bswap64(eight);
    std::memcpy(p, &eight, sizeof eight);
}

// Eight pixels and their four plane bytes, one formula both ways. The low
// halves of the eight pixels fold into one 32-bit word, byte j holding
// pixel j + 4 in its low half and pixel j in its high half: a 4 x 8
// matrix of bits, byte j bit k at bit 8j + k. Plane p's byte wants bit 7 - i
// to be colour bit 3 - p of pixel i, and that is the matrix turned about
// its antidiagonal within each half: the bit at byte m, bit k of a half goes
// to byte 3 - k, bit 3 - m of that half. Two exchanges of bit pairs do it,
// byte bit 0 with the complement of bit bit 0 (9 places apart), byte bit
// 1 with the complement of bit bit 1 (18 apart); each exchange undoes
// itself and they touch different pairs, so the same two take the planes
// back to the folded pixels. Byte p of the result is plane p.
constexpr std::uint32_t fold(std::uint64_t eight)
{
    return (static_cast<std::uint32_t>(eight >> 32) & 0x0F0F0F0Fu) |
           ((static_cast<std::uint32_t>(eight) << 4) & 0xF0F0F0F0u);
}

constexpr std::uint64_t unfold(std::uint32_t folded)
{
    return ((folded >> 4) & 0x0F0F0F0Fu) | (static_cast<std::uint64_t>(folded & 0x0F0F0F0Fu) << 32);
}

constexpr std::uint32_t exchange(std::uint32_t word)
{
    std::uint32_t t = (word ^ (word >> 9)) & 0x00550055u;
    word ^= t ^ (t << 9);
    t = (word ^ (word >> 18)) & 0x00003333u;
    word ^= t ^ (t << 18);
    return word;
}

// The four plane bytes of eight pixels, plane p in byte p.
constexpr std::uint32_t planeword(std::uint64_t eight) { return exchange(fold(eight)); }

// The eight pixels of four plane bytes.
constexpr std::uint64_t pixelword(std::uint32_t planes) { return unfold(exchange(planes)); }

// Pixel 0 colour 8 lights plane 0's bit 7; pixel 7 colour 1 plane 3's
// bit 0; pixel 2 colour 5 bit 5 of planes 1 and 3.
static_assert(planeword(0x08) == 0x80);
static_assert(planeword(std::uint64_t{0x01} << 56) == 0x01000000);
static_assert(planeword(std::uint64_t{0x05} << 16) == 0x20002000);
static_assert(pixelword(planeword(0x0F0E0D0C0B0A0908u)) == 0x0F0E0D0C0B0A0908u);

void toplanes(std::uint64_t eight, std::uint8_t* plane, std::size_t stride)
{
    const std::uint32_t planes = planeword(eight);
    for (int p = 0; p < image_planes; ++p)
        plane[static_cast<std::size_t>(p) * stride] = static_cast<std::uint8_t>(planes >> (8 * p));
}

// The eight pixels of plane byte b of an image row.
std::uint64_t topixels(const std::uint8_t* row, std::size_t b, std::size_t stride)
{
    static_assert(image_planes == 4);
    return pixelword(static_cast<std::uint32_t>(row[b] | row[stride + b] << 8 | row[2 * stride + b] << 16) |
                     static_cast<std::uint32_t>(row[3 * stride + b]) << 24);
}

// An 8-pixel-wide block's rows: four plane bytes a row, one word, in the
// image's byte order. SSE2 is on every x86-64 and does four rows at once,
// one 32-bit lane a row; elsewhere, or with BIG5VGA_PORTABLE_PLANES (the
// tests build both), a row at a time. The names without _sse below choose.
//
// The image's rows are written and read in the same pieces by getimage,
// putimage and the strip painter between them: 16 bytes for each four
// rows from the top, and a last one to three rows as 4, 8 or 8 + 4 bytes.
// A read that takes its bytes from more than one earlier write waits for
// those writes to reach the cache, which cost more than all the
// conversion's work while the pieces overlapped.
#if defined(__SSE2__) && !defined(BIG5VGA_PORTABLE_PLANES)
// Lanes 0 to count - 1 (1 to 3) of converted rows, the last rows of a
// block, written at to in the pieces above. These helpers are inlined
// into the AVX2 functions too: run there as SSE instructions, with the
// upper halves of the AVX registers in use, they would cost more than the
// work itself.
[[gnu::always_inline]] inline void store_piece(std::uint8_t* to, __m128i rows, int count)
{
    if (count > 1)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to), rows);
    if (count != 2) {
        const std::int32_t last = _mm_cvtsi128_si32(count == 1 ? rows : _mm_srli_si128(rows, 8));
        std::memcpy(to + 4 * (count - 1), &last, sizeof last);
    }
}

// The last count rows of a block, read in those pieces, in lanes 0 to
// count - 1.
[[gnu::always_inline]] inline __m128i load_piece(const std::uint8_t* from, int count)
{
    std::int32_t last;
    std::memcpy(&last, from + 4 * (count - 1), sizeof last);
    if (count == 1)
        return _mm_cvtsi32_si128(last);
    const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from));
    return count == 2 ? two : _mm_unpacklo_epi64(two, _mm_cvtsi32_si128(last));
}

// Four rows of eight pixels, row k at from + k * screen_width, as their
// plane words, one lane a row.
__m128i four_toplanes(const std::uint8_t* from)
{
    const __m128i low = _mm_set1_epi32(0x0F0F0F0F);
    const __m128i high = _mm_set1_epi32(static_cast<int>(0xF0F0F0F0u));
    const __m128i by9 = _mm_set1_epi32(0x00550055);
    const __m128i by18 = _mm_set1_epi32(0x00003333);
    const auto two = [from](int k) {
        const __m128 top =
            _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + k * screen_width)));
        return _mm_loadh_pi(top, reinterpret_cast<const __m64*>(from + (k + 1) * screen_width));
    };
    const __m128 first = two(0);
    const __m128 second = two(2);
    // Pixels 0-3 of the four rows, and pixels 4-7.
    const __m128i left = _mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i right = _mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)));
    __m128i w = _mm_or_si128(_mm_and_si128(right, low), _mm_and_si128(_mm_slli_epi32(left, 4), high));
    __m128i t = _mm_and_si128(_mm_xor_si128(w, _mm_srli_epi32(w, 9)), by9);
    w = _mm_xor_si128(w, _mm_xor_si128(t, _mm_slli_epi32(t, 9)));
    t = _mm_and_si128(_mm_xor_si128(w, _mm_srli_epi32(w, 18)), by18);
    return _mm_xor_si128(w, _mm_xor_si128(t, _mm_slli_epi32(t, 18)));
}

// Four plane words, one lane a row, as rows of eight pixels: the first
// count of them written, row k at to + k * screen_width.
void four_topixels(__m128i w, std::uint8_t* to, int count)
{
    const __m128i low = _mm_set1_epi32(0x0F0F0F0F);
    const __m128i by9 = _mm_set1_epi32(0x00550055);
    const __m128i by18 = _mm_set1_epi32(0x00003333);
    __m128i t = _mm_and_si128(_mm_xor_si128(w, _mm_srli_epi32(w, 9)), by9);
    w = _mm_xor_si128(w, _mm_xor_si128(t, _mm_slli_epi32(t, 9)));
    t = _mm_and_si128(_mm_xor_si128(w, _mm_srli_epi32(w, 18)), by18);
    w = _mm_xor_si128(w, _mm_xor_si128(t, _mm_slli_epi32(t, 18)));
    const __m128i left = _mm_and_si128(_mm_srli_epi32(w, 4), low);
    const __m128i right = _mm_and_si128(w, low);
    const __m128i first = _mm_unpacklo_epi32(left, right);
    const __m128i second = _mm_unpackhi_epi32(left, right);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), first);
    if (count > 1)
        _mm_storeh_pi(reinterpret_cast<__m64*>(to + screen_width), _mm_castsi128_ps(first));
    if (count > 2)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to + 2 * screen_width), second);
    if (count > 3)
        _mm_storeh_pi(reinterpret_cast<__m64*>(to + 3 * screen_width), _mm_castsi128_ps(second));
}
#endif

void narrow_toplanes_sse(const std::uint8_t* line, std::uint8_t* row, int rows)
{
    int r = 0;
#if defined(__SSE2__) && !defined(BIG5VGA_PORTABLE_PLANES)
    for (; r + 4 <= rows; r += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 4 * r), four_toplanes(line + r * screen_width));
    // The last rows, fewer than four, converted as the four that end the
    // block and written alone.
    if (r < rows && rows >= 4) {
        const __m128i four = four_toplanes(line + (rows - 4) * screen_width);
        const int tail = rows - r;
        store_piece(row + 4 * r,
                    tail == 3   ? _mm_srli_si128(four, 4)
                    : tail == 2 ? _mm_srli_si128(four, 8)
                                : _mm_srli_si128(four, 12),
                    tail);
        return;
    }
#endif
    for (; r < rows; ++r)
        toplanes(load8(line + r * screen_width), row + 4 * r, 1);
}

void narrow_topixels_sse(const std::uint8_t* row, std::uint8_t* line, int rows)
{
    int r = 0;
#if defined(__SSE2__) && !defined(BIG5VGA_PORTABLE_PLANES)
    for (; r + 4 <= rows; r += 4)
        four_topixels(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * r)), line + r * screen_width, 4);
    if (r < rows && rows >= 4) {
        four_topixels(load_piece(row + 4 * r, rows - r), line + r * screen_width, rows - r);
        return;
    }
#endif
    for (; r < rows; ++r)
        store8(line + r * screen_width, topixels(row + 4 * r, 0, 1));
}

#if defined(BIG5VGA_AVX2_PLANES)
// The same eight rows at once where the processor has AVX2, which x86-64
// does not promise: asked once, at the first block. Within each 128-bit
// half the steps are SSE2's; a block of fewer than eight rows goes there.
bool has_avx2()
{
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2;
}

// Lambdas would not take the target; these helpers are inlined into the
// AVX2 functions below.
#define BIG5VGA_AVX2 __attribute__((target("avx2"), always_inline)) inline

BIG5VGA_AVX2 __m256i exchange8(__m256i w)
{
    const __m256i by9 = _mm256_set1_epi32(0x00550055);
    const __m256i by18 = _mm256_set1_epi32(0x00003333);
    __m256i t = _mm256_and_si256(_mm256_xor_si256(w, _mm256_srli_epi32(w, 9)), by9);
    w = _mm256_xor_si256(w, _mm256_xor_si256(t, _mm256_slli_epi32(t, 9)));
    t = _mm256_and_si256(_mm256_xor_si256(w, _mm256_srli_epi32(w, 18)), by18);
    return _mm256_xor_si256(w, _mm256_xor_si256(t, _mm256_slli_epi32(t, 18)));
}

// Rows k and k + 1, eight pixels each, in the low and high halves.
BIG5VGA_AVX2 __m128 tworows(const std::uint8_t* from, int k)
{
    const __m128 top = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + k * screen_width)));
    return _mm_loadh_pi(top, reinterpret_cast<const __m64*>(from + (k + 1) * screen_width));
}

// Rows 0-7 as their plane words, one lane a row.
BIG5VGA_AVX2 __m256i eight_toplanes(const std::uint8_t* from)
{
    const __m256i low = _mm256_set1_epi32(0x0F0F0F0F);
    const __m256i high = _mm256_set1_epi32(static_cast<int>(0xF0F0F0F0u));
    // Rows 0-3 in the low half, 4-7 in the high one.
    const __m256 first = _mm256_set_m128(tworows(from, 4), tworows(from, 0));
    const __m256 second = _mm256_set_m128(tworows(from, 6), tworows(from, 2));
    const __m256i left = _mm256_castps_si256(_mm256_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m256i right = _mm256_castps_si256(_mm256_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m256i w =
        _mm256_or_si256(_mm256_and_si256(right, low), _mm256_and_si256(_mm256_slli_epi32(left, 4), high));
    return exchange8(w);
}

BIG5VGA_AVX2 void putrows(__m128i pair, std::uint8_t* to, int k, int count)
{
    if (k < count)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to + k * screen_width), pair);
    if (k + 1 < count)
        _mm_storeh_pi(reinterpret_cast<__m64*>(to + (k + 1) * screen_width), _mm_castsi128_ps(pair));
}

// Eight plane words, one lane a row, as rows of eight pixels: the first
// count of them written, row k at to + k * screen_width.
BIG5VGA_AVX2 void eight_topixels(__m256i planes, std::uint8_t* to, int count)
{
    const __m256i low = _mm256_set1_epi32(0x0F0F0F0F);
    const __m256i w = exchange8(planes);
    const __m256i left = _mm256_and_si256(_mm256_srli_epi32(w, 4), low);
    const __m256i right = _mm256_and_si256(w, low);
    // Rows 0, 1 and 4, 5; rows 2, 3 and 6, 7.
    const __m256i first = _mm256_unpacklo_epi32(left, right);
    const __m256i second = _mm256_unpackhi_epi32(left, right);
    putrows(_mm256_castsi256_si128(first), to, 0, count);
    putrows(_mm256_castsi256_si128(second), to, 2, count);
    putrows(_mm256_extracti128_si256(first, 1), to, 4, count);
    putrows(_mm256_extracti128_si256(second, 1), to, 6, count);
}

// Blocks of eight rows and more. The rows after the last whole eight are
// converted as the eight that end the block and moved down to lane 0, then
// written in the pieces above; putimage reads them back in those pieces.
__attribute__((target("avx2"))) void narrow_toplanes_avx2(const std::uint8_t* line, std::uint8_t* row, int rows)
{
    int r = 0;
    for (; r + 8 <= rows; r += 8) {
        const __m256i planes = eight_toplanes(line + r * screen_width);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 4 * r), _mm256_castsi256_si128(planes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 4 * r + 16), _mm256_extracti128_si256(planes, 1));
    }
    int rest = rows - r;
    if (rest == 0)
        return;
    const __m256i lanes = _mm256_min_epi32(
        _mm256_add_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(8 - rest)),
        _mm256_set1_epi32(7));
    const __m256i planes = _mm256_permutevar8x32_epi32(eight_toplanes(line + (rows - 8) * screen_width), lanes);
    std::uint8_t* to = row + 4 * r;
    __m128i part = _mm256_castsi256_si128(planes);
    if (rest >= 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), part);
        part = _mm256_extracti128_si256(planes, 1);
        to += 16;
        rest -= 4;
    }
    if (rest > 0)
        store_piece(to, part, rest);
}

__attribute__((target("avx2"))) void narrow_topixels_avx2(const std::uint8_t* row, std::uint8_t* line, int rows)
{
    int r = 0;
    for (; r + 8 <= rows; r += 8)
        eight_topixels(_mm256_inserti128_si256(
                           _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * r))),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * r + 16)), 1),
                       line + r * screen_width, 8);
    const int rest = rows - r;
    if (rest == 0)
        return;
    const std::uint8_t* from = row + 4 * r;
    __m128i first = _mm_setzero_si128();
    __m128i second = _mm_setzero_si128();
    if (rest >= 4) {
        first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        if (rest > 4)
            second = load_piece(from + 16, rest - 4);
    } else {
        first = load_piece(from, rest);
    }
    eight_topixels(_mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1), line + r * screen_width, rest);
}
#undef BIG5VGA_AVX2
#endif

void narrow_toplanes(const std::uint8_t* line, std::uint8_t* row, int rows)
{
#if defined(BIG5VGA_AVX2_PLANES)
    if (rows >= 8 && has_avx2()) {
        narrow_toplanes_avx2(line, row, rows);
        return;
    }
#endif
    narrow_toplanes_sse(line, row, rows);
}

void narrow_topixels(const std::uint8_t* row, std::uint8_t* line, int rows)
{
#if defined(BIG5VGA_AVX2_PLANES)
    if (rows >= 8 && has_avx2()) {
        narrow_topixels_avx2(row, line, rows);
        return;
    }
#endif
    narrow_topixels_sse(row, line, rows);
}

// Rows first to end - 1 of a block whose every column is on the screen
// and whose width is a multiple of 8, the strip painter's among them:
// every plane byte converts straight from the screen.
void whole_rows(const std::uint8_t* pixels, int left, int top, int width, int first, int end, std::uint8_t* rows_out)
{
    const std::size_t planebytes = platform::plane_bytes(width);
    const std::size_t rowbytes = platform::row_bytes(width);
    const std::uint8_t* line = pixels + (static_cast<long>(top + first) * screen_width + left);
    std::uint8_t* row = rows_out + static_cast<std::size_t>(first) * rowbytes;
    if (width == 8) {
        narrow_toplanes(line, row, end - first);
        return;
    }
    for (int r = first; r < end; ++r, line += screen_width, row += rowbytes)
        for (std::size_t b = 0; b < planebytes; ++b)
            toplanes(load8(line + 8 * b), row + b, planebytes);
}

void getimage_at_edges(int left, int top, int right, int bottom, std::uint8_t* out);
void putimage_wide(const std::uint8_t* in, int left, int top, int width, int rows);

} // namespace

void getimage(int left, int top, int right, int bottom, void* image)
{
    auto* out = static_cast<std::uint8_t*>(image);
    const std::uint8_t* const pixels = framebuffer().pixels.data();

    // The usual block, wholly on the screen and a whole number of plane
    // bytes wide, with an image that fits 16 bits: no edge to mind.
    if (left >= 0 && top >= 0 && right < screen_width && bottom < screen_height && left <= right && top <= bottom &&
        (right - left + 1) % 8 == 0 &&
        image_header_bytes + static_cast<std::size_t>(bottom - top + 1) * platform::row_bytes(right - left + 1) +
                platform::image_trailer_bytes <
            0xFFFF) {
        platform::write_word(out, static_cast<unsigned>(right - left));
        platform::write_word(out + 2, static_cast<unsigned>(bottom - top));
        const std::uint8_t* line = pixels + static_cast<long>(top) * screen_width + left;
        if (right - left == 7)
            narrow_toplanes(line, out + image_header_bytes, bottom - top + 1);
        else
            whole_rows(pixels, left, top, right - left + 1, 0, bottom - top + 1, out + image_header_bytes);
        return;
    }
    getimage_at_edges(left, top, right, bottom, out);
}

namespace {

// The rest of getimage, apart so that the usual block's path does not
// make room for it.
[[gnu::noinline]] void getimage_at_edges(int left, int top, int right, int bottom, std::uint8_t* out)
{
    const std::uint8_t* const pixels = framebuffer().pixels.data();
    // An empty block has no image; one whose image passes 16 bits cannot
    // have a buffer of the size imagesize gives for it.
    const unsigned size = imagesize(left, top, right, bottom);
    if (size == 0 || size == 0xFFFF)
        return;
    const int width = right - left + 1;
    const int height = bottom - top + 1;

    platform::write_word(out, static_cast<unsigned>(width - 1));
    platform::write_word(out + 2, static_cast<unsigned>(height - 1));

    const std::size_t planebytes = platform::plane_bytes(width);
    const std::size_t rowbytes = platform::row_bytes(width);
    std::uint8_t* const rows_out = out + image_header_bytes;

    // Only the part of the block on the screen is read; the rest is 0.
    const platform::Span columns = platform::onscreen_columns(left, width);
    platform::Span rows = platform::onscreen_rows(top, height);
    if (columns.begin >= columns.end)
        rows = {0, 0};
    if (rows.begin > 0)
        std::memset(rows_out, 0, static_cast<std::size_t>(rows.begin) * rowbytes);
    if (rows.end < height)
        std::memset(rows_out + static_cast<std::size_t>(rows.end) * rowbytes, 0,
                    static_cast<std::size_t>(height - rows.end) * rowbytes);
    if (rows.begin >= rows.end)
        return;

    // Plane bytes wholefirst to wholeend - 1 have all 8 columns on the
    // screen and convert straight from it; those before and after are
    // gathered pixel by pixel, with colour 0 off the screen and past the
    // block's last column.
    const auto wholefirst = static_cast<std::size_t>((columns.begin + 7) / 8);
    const auto wholeend = std::max(wholefirst, static_cast<std::size_t>(columns.end / 8));
    const auto convert = [planebytes](std::uint8_t* row, std::size_t b, std::uint64_t eight) {
        toplanes(eight, row + b, planebytes);
    };
    const auto gather = [&columns, pixels](long start, std::size_t b) {
        std::uint64_t eight = 0;
        for (int i = 0; i < 8; ++i) {
            const int c = static_cast<int>(8 * b) + i;
            if (c >= columns.begin && c < columns.end)
                eight |= static_cast<std::uint64_t>(pixels[start + c]) << (8 * i);
        }
        return eight;
    };

    // Rows off the bottom alone: the rest is the usual block.
    if (columns.begin == 0 && columns.end == width && width % 8 == 0) {
        whole_rows(pixels, left, top, width, rows.begin, rows.end, rows_out);
        return;
    }

    for (int r = rows.begin; r < rows.end; ++r) {
        // The screen index of the block's column c in this row is start + c;
        // only columns in [columns.begin, columns.end) are ever read.
        const long start = static_cast<long>(top + r) * screen_width + left;
        std::uint8_t* row = rows_out + static_cast<std::size_t>(r) * rowbytes;
        std::size_t b = 0;
        for (; b < wholefirst; ++b)
            convert(row, b, gather(start, b));
        for (; b < wholeend; ++b)
            convert(row, b, load8(pixels + (start + static_cast<long>(8 * b))));
        for (; b < planebytes; ++b)
            convert(row, b, gather(start, b));
    }
}

} // namespace

void putimage(int left, int top, const void* image, int op)
{
    if (op != COPY_PUT)
        return;
    const auto* in = static_cast<const std::uint8_t*>(image);
    const int width = platform::read_word(in) + 1;
    const int height = platform::read_word(in + 2) + 1;
    const int rows = platform::drawn_rows(left, top, width, height);
    if (rows == 0)
        return;
    // An 8-pixel-wide block, the strip painter's, has one plane byte a
    // plane: four bytes a row.
    if (width == 8) {
        narrow_topixels(in + image_header_bytes,
                        framebuffer().pixels.data() + static_cast<std::size_t>(top) * screen_width + left, rows);
        return;
    }
    putimage_wide(in, left, top, width, rows);
}

namespace {

// The rest of putimage, apart as getimage's is: a block of any other width,
// rows of it drawn, drawn_rows having put every drawn pixel on the screen.
[[gnu::noinline]] void putimage_wide(const std::uint8_t* in, int left, int top, int width, int rows)
{
    const std::size_t planebytes = platform::plane_bytes(width);
    const std::size_t rowbytes = platform::row_bytes(width);
    std::uint8_t* const pixels = framebuffer().pixels.data();
    const std::uint8_t* row = in + image_header_bytes;
    const std::size_t whole = static_cast<std::size_t>(width / 8);
    const int rest = width % 8;
    std::uint8_t* line = pixels + static_cast<std::size_t>(top) * screen_width + left;
    for (int r = 0; r < rows; ++r, row += rowbytes, line += screen_width) {
        for (std::size_t b = 0; b < whole; ++b)
            store8(line + 8 * b, topixels(row, b, planebytes));
        if (rest != 0) {
            const std::uint64_t eight = topixels(row, whole, planebytes);
            for (int i = 0; i < rest; ++i)
                line[8 * whole + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(eight >> (8 * i));
        }
    }
}

} // namespace
