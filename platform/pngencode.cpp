/*
 * Checks a picture, then has libpng write it into a vector in memory. encode_png refuses input
 * whose indexes or sizes do not fit, and encode makes the libpng calls. One Sink is shared with
 * the callbacks: on_write appends to its bytes, and on_error leaves its message there before
 * jumping back into encode.
 */
#include "platform/pngencode.hpp"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <new>

namespace platform {
namespace {

// What libpng's callbacks reach: the bytes made so far and the first error.
struct Sink {
    std::vector<std::uint8_t>* bytes;
    char message[200];
};

extern "C" void on_error(png_structp png, png_const_charp text)
{
    auto* sink = static_cast<Sink*>(png_get_error_ptr(png));
    // Copied here, cut to 199 characters if longer; a later error does not replace the first.
    if (!sink->message[0])
        std::snprintf(sink->message, sizeof sink->message, "%s", text);
    // libpng requires that an error handler not return, so control goes to the setjmp in encode.
    png_longjmp(png, 1);
}

// Warnings would go to standard error on their own; an encoder that
// succeeds has nothing to say.
extern "C" void on_warning(png_structp, png_const_charp) {}

extern "C" void on_write(png_structp png, png_bytep data, png_size_t length)
{
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    try {
        sink->bytes->insert(sink->bytes->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

extern "C" void on_flush(png_structp) {}

// Indexed PNGs allow depths 1, 2, 4 and 8 only, so 5 colours take 4 bits and 17 take 8.
int bit_depth(std::size_t colours)
{
    if (colours <= 2)
        return 1;
    if (colours <= 4)
        return 2;
    return colours <= 16 ? 4 : 8;
}

// libpng reports errors by longjmp out of its calls: this frame holds
// nothing with a destructor, and nothing it changes after setjmp is read
// after the jump. Returns whether the PNG was made.
bool encode(Sink* sink, png_uint_32 width, png_uint_32 height, const png_color* colours, int count,
            const std::uint8_t* pixels, PngEffort effort)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, on_error, on_warning);
    if (!png) {
        std::snprintf(sink->message, sizeof sink->message, "cannot start libpng");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(sink->message, sizeof sink->message, "cannot start libpng");
        return false;
    }
    // Has to precede the calls below, since an error in one of them lands here; both structs exist
    // by now and are freed together.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, sink, on_write, on_flush);
    png_set_IHDR(png, info, width, height, bit_depth(static_cast<std::size_t>(count)), PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, count);
    if (effort == PngEffort::fast) {
        png_set_compression_level(png, 3);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    }
    png_write_info(png, info);
    // Pixels come one to a byte; this has libpng pack them, two to a byte at depth 4. It must
    // follow png_write_info, which sets the depth it depends on.
    png_set_packing(png);
    for (png_uint_32 y = 0; y < height; ++y)
        png_write_row(png, pixels + static_cast<std::size_t>(y) * width);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

std::vector<std::uint8_t> encode_png(int width, int height, std::span<const Rgb> palette,
                                     std::span<const std::uint8_t> pixels, PngEffort effort, std::string* error)
{
    // Widened before multiplying, so large sizes do not overflow int.
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        *error = "a " + std::to_string(width) + "x" + std::to_string(height) + " picture cannot have " +
                 std::to_string(pixels.size()) + " pixels";
        return {};
    }
    if (palette.empty() || palette.size() > 256) {
        *error = "a PNG palette holds 1 to 256 colours, not " + std::to_string(palette.size());
        return {};
    }
    // The bit depth alone would not catch this: 5 colours are stored in 4 bits, where 5 to 15 fit
    // but name no colour.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        if (pixels[i] >= palette.size()) {
            *error = "pixel " + std::to_string(i) + " is colour " + std::to_string(pixels[i]) + ", beyond the " +
                     std::to_string(palette.size()) + "-colour palette";
            return {};
        }
    png_color colours[256];
    for (std::size_t i = 0; i < palette.size(); ++i)
        colours[i] = {palette[i].r, palette[i].g, palette[i].b};

    // Owned by this frame, not by encode, because a longjmp there would skip its destructor. Bytes
    // written before a failure are dropped.
    std::vector<std::uint8_t> bytes;
    Sink sink{&bytes, {}};
    if (!encode(&sink, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), colours,
                static_cast<int>(palette.size()), pixels.data(), effort)) {
        *error = std::string("cannot encode the PNG: ") + sink.message;
        return {};
    }
    return bytes;
}

} // namespace platform
