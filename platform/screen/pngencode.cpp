#include "platform/screen/pngencode.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace platform {
namespace {

// Whether the picture holds two colours at most, as a screen of text in
// one colour on another does.
bool two_colours(std::span<const std::uint8_t> pixels)
{
    const std::uint8_t first = pixels[0];
    std::uint8_t second = first;
    for (const std::uint8_t p : pixels)
        if (p != first) {
            second = p;
            break;
        }
    // Without an early exit or a branch, so that the compiler vectorizes it.
    std::uint8_t other = 0;
    for (const std::uint8_t p : pixels)
        other |= static_cast<std::uint8_t>((p != first) & (p != second));
    return other == 0;
}

// libdeflate's compression level for each effort (see PngEffort), and for
// standard what the picture holds. Level 4 against 6 on big5vga-type's
// screens, one core: dense 24-dot text 1.9 ms a screen against 4.7, 1%
// more bytes; varied 24-dot and 15-dot text 0.9 against 1.6 ms, 3% and
// 0.5% more. ANSI art, many colours, gains little time and grows 6%.
int level_of(PngEffort effort, std::span<const std::uint8_t> pixels)
{
    switch (effort) {
    case PngEffort::thorough:
        return 7;
    case PngEffort::standard:
        return two_colours(pixels) ? 4 : 6;
    case PngEffort::fast:
        break;
    }
    return 3;
}

// A picture larger than this in either direction is refused, as libpng
// refuses it by default: no screen comes near, and it bounds the memory.
constexpr int largest_side = 1000000;
// The picture data goes in one IDAT chunk, whose length must stay below 2^31.
constexpr std::size_t largest_data = std::size_t{1} << 30;

struct CompressorFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// libdeflate's levels run from 0 to 12.
constexpr int levels = 13;

// One compressor a thread and level, made at first use and kept: making
// one costs more than a small picture's compression.
libdeflate_compressor* compressor_for(int level)
{
    thread_local std::unique_ptr<libdeflate_compressor, CompressorFree> kept[levels];
    auto& slot = kept[level];
    if (!slot)
        slot.reset(libdeflate_alloc_compressor(level));
    return slot.get();
}

int bit_depth(std::size_t colours)
{
    if (colours <= 2)
        return 1;
    if (colours <= 4)
        return 2;
    return colours <= 16 ? 4 : 8;
}

void put32(std::uint8_t* at, std::uint32_t value)
{
    at[0] = static_cast<std::uint8_t>(value >> 24);
    at[1] = static_cast<std::uint8_t>(value >> 16);
    at[2] = static_cast<std::uint8_t>(value >> 8);
    at[3] = static_cast<std::uint8_t>(value);
}

// A chunk as the PNG file holds it:
//   0  4  length of the data, big-endian
//   4  4  type, four letters
//   8  n  data
//   8+n 4 CRC-32 of type and data
// data is already in place at out + 8; writes the rest and returns the
// chunk's size.
std::size_t close_chunk(std::uint8_t* out, const char* type, std::size_t length)
{
    put32(out, static_cast<std::uint32_t>(length));
    std::memcpy(out + 4, type, 4);
    put32(out + 8 + length, libdeflate_crc32(0, out + 4, length + 4));
    return length + 12;
}

// The picture data before compression: each row a filter byte (0, none)
// and its pixels packed at depth bits each, the leftmost in the high bits.
void pack_rows(std::uint8_t* out, std::size_t width, std::size_t height, int depth, const std::uint8_t* pixels)
{
    const std::size_t row_bytes = (width * static_cast<std::size_t>(depth) + 7) / 8;
    const int per_byte = 8 / depth;
    for (std::size_t y = 0; y < height; ++y, pixels += width) {
        *out++ = 0;
        if (depth == 8) {
            std::memcpy(out, pixels, width);
            out += width;
            continue;
        }
        if (depth == 4) {
            std::size_t x = 0;
            for (; x + 1 < width; x += 2)
                *out++ = static_cast<std::uint8_t>(pixels[x] << 4 | pixels[x + 1]);
            if (x < width)
                *out++ = static_cast<std::uint8_t>(pixels[x] << 4);
            continue;
        }
        for (std::size_t b = 0; b < row_bytes; ++b) {
            unsigned byte = 0;
            for (int k = 0; k < per_byte; ++k) {
                const std::size_t x = b * static_cast<std::size_t>(per_byte) + static_cast<std::size_t>(k);
                byte = byte << depth | (x < width ? pixels[x] : 0u);
            }
            *out++ = static_cast<std::uint8_t>(byte);
        }
    }
}

// Everything after the checks; throws std::bad_alloc when memory runs out.
std::vector<std::uint8_t> encode(int width, int height, std::span<const Rgb> palette,
                                 std::span<const std::uint8_t> pixels, libdeflate_compressor* compressor,
                                 std::string* error)
{
    const int depth = bit_depth(palette.size());
    const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    const std::size_t raw_size = h * (1 + (w * static_cast<std::size_t>(depth) + 7) / 8);
    if (raw_size > largest_data) {
        *error = "cannot encode the PNG: a " + std::to_string(width) + "x" + std::to_string(height) +
                 " picture is beyond the 1 GiB of data this encoder puts in one chunk";
        return {};
    }
    // A thread that encodes screen after screen reuses one buffer for the
    // rows and one for the compressed data, up to a size; larger pictures
    // get their own, given back at the end.
    constexpr std::size_t kept_size = 1 << 20;
    thread_local std::vector<std::uint8_t> kept_raw, kept_compressed;
    std::vector<std::uint8_t> own_raw, own_compressed;
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor, raw_size);
    std::vector<std::uint8_t>& raw = raw_size <= kept_size ? kept_raw : own_raw;
    std::vector<std::uint8_t>& compressed = bound <= kept_size ? kept_compressed : own_compressed;
    raw.resize(raw_size);
    compressed.resize(bound);
    pack_rows(raw.data(), w, h, depth, pixels.data());
    const std::size_t compressed_size =
        libdeflate_zlib_compress(compressor, raw.data(), raw_size, compressed.data(), bound);
    if (compressed_size == 0) {
        *error = "cannot encode the PNG: the compressed data outgrew its bound";
        return {};
    }

    static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const std::size_t palette_bytes = palette.size() * 3;
    std::vector<std::uint8_t> png(sizeof signature + (12 + 13) + (12 + palette_bytes) + (12 + compressed_size) + 12);
    std::uint8_t* out = png.data();
    std::memcpy(out, signature, sizeof signature);
    out += sizeof signature;

    // IHDR: width, height (4 bytes each), bit depth, colour type 3 (indexed),
    // compression 0, filter method 0, no interlace.
    put32(out + 8, static_cast<std::uint32_t>(width));
    put32(out + 12, static_cast<std::uint32_t>(height));
    const std::uint8_t header_rest[5] = {static_cast<std::uint8_t>(depth), 3, 0, 0, 0};
    std::memcpy(out + 16, header_rest, sizeof header_rest);
    out += close_chunk(out, "IHDR", 13);

    for (std::size_t i = 0; i < palette.size(); ++i) {
        out[8 + 3 * i] = palette[i].r;
        out[8 + 3 * i + 1] = palette[i].g;
        out[8 + 3 * i + 2] = palette[i].b;
    }
    out += close_chunk(out, "PLTE", palette_bytes);

    std::memcpy(out + 8, compressed.data(), compressed_size);
    out += close_chunk(out, "IDAT", compressed_size);
    close_chunk(out, "IEND", 0);
    return png;
}

} // namespace

std::vector<std::uint8_t> encode_png(int width, int height, std::span<const Rgb> palette,
                                     std::span<const std::uint8_t> pixels, PngEffort effort, std::string* error)
{
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        *error = "a " + std::to_string(width) + "x" + std::to_string(height) + " picture cannot have " +
                 std::to_string(pixels.size()) + " pixels";
        return {};
    }
    if (palette.empty() || palette.size() > 256) {
        *error = "a PNG palette holds 1 to 256 colours, not " + std::to_string(palette.size());
        return {};
    }
    // The largest colour first, in a loop the compiler vectorizes; where
    // it is beyond the palette, the first such pixel is looked for.
    std::uint8_t largest = 0;
    for (const std::uint8_t p : pixels)
        largest = std::max(largest, p);
    if (largest >= palette.size()) {
        const auto beyond =
            std::find_if(pixels.begin(), pixels.end(), [&](std::uint8_t p) { return p >= palette.size(); });
        const auto i = static_cast<std::size_t>(beyond - pixels.begin());
        *error = "pixel " + std::to_string(i) + " is colour " + std::to_string(*beyond) + ", beyond the " +
                 std::to_string(palette.size()) + "-colour palette";
        return {};
    }
    if (width > largest_side || height > largest_side) {
        *error = "cannot encode the PNG: a side of " + std::to_string(std::max(width, height)) +
                 " pixels is beyond the 1000000 this encoder takes";
        return {};
    }
    libdeflate_compressor* compressor = compressor_for(level_of(effort, pixels));
    if (!compressor) {
        *error = "cannot encode the PNG: out of memory";
        return {};
    }

    try {
        return encode(width, height, palette, pixels, compressor, error);
    } catch (const std::bad_alloc&) {
        *error = "cannot encode the PNG: out of memory";
        return {};
    }
}

} // namespace platform
