/*
 * Decodes a PNG through libpng into RGB pixels, with palette and indices when it is indexed, and
 * turns an indexed image in the VGA palette back into a framebuffer. read_png owns the file and
 * the libpng structures and releases them after decode returns, whether it finished or jumped
 * back. screen_from_png works on that result and stops at the first mismatch, copying pixels only
 * once size, type and palette have passed.
 */
#include "tests/support/pngread.hpp"

#include <png.h>

#include <csetjmp>
#include <cstdio>

#include "tests/support/vgapalette.hpp"

namespace testsupport {

namespace {

// What a read builds; it lives in read_png's frame, which libpng's longjmp
// never leaves, so its vectors are always destroyed.
struct Decoding {
    PngImage image;
    std::vector<std::uint8_t> row;
};

// Every libpng call that may jump back on an error. The frames it jumps
// over hold nothing with a destructor: all the storage is in `into`.
bool decode(png_structp png, png_infop info, std::FILE* file, Decoding& into)
{
    // A libpng error jumps back here and setjmp then returns nonzero. This must come before the
    // first read call, as libpng aborts when it has no place to jump to.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    png_read_info(png, info);
    PngImage& image = into.image;
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    image.indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;

    png_colorp palette = nullptr;
    int entries = 0;
    if (image.indexed) {
        png_get_PLTE(png, info, &palette, &entries);
        for (int i = 0; i < entries; ++i)
            image.palette.push_back({palette[i].red, palette[i].green, palette[i].blue});
        // Spreads 1, 2 and 4 bit indices to one byte each, so that row[x] below is pixel x.
        png_set_packing(png);
    } else {
        // Together these bring grey, alpha and 16-bit images to three bytes a pixel, which the x *
        // 3 below relies on.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_strip_alpha(png);
        png_set_gray_to_rgb(png);
    }
    // Must follow the transformations: it updates the row size that png_get_rowbytes returns.
    png_read_update_info(png, info);
    into.row.resize(png_get_rowbytes(png, info));
    const auto pixels = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    image.rgb.reserve(pixels);
    for (int y = 0; y < image.height; ++y) {
        png_read_row(png, into.row.data(), nullptr);
        for (int x = 0; x < image.width; ++x) {
            if (image.indexed) {
                const std::uint8_t i = into.row[static_cast<std::size_t>(x)];
                image.index.push_back(i);
                // An index past the palette shows as black here but is kept in index, where
                // screen_from_png can refuse it.
                image.rgb.push_back(i < image.palette.size() ? image.palette[i] : std::array<std::uint8_t, 3>{});
            } else {
                const std::uint8_t* p = &into.row[static_cast<std::size_t>(x) * 3];
                image.rgb.push_back({p[0], p[1], p[2]});
            }
        }
    }
    png_read_end(png, nullptr);
    return true;
}

} // namespace

std::optional<PngImage> read_png(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // If either creation fails, info is null and decode is skipped; the destroy call accepts null
    // structures.
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    Decoding decoding;
    const bool read = info && decode(png, info, file, decoding);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    if (!read)
        return std::nullopt;
    return std::move(decoding.image);
}

std::optional<platform::Framebuffer> screen_from_png(const std::string& path, std::string* why)
{
    const auto fail = [why](const std::string& reason) -> std::optional<platform::Framebuffer> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    const auto image = read_png(path);
    if (!image)
        return fail(path + " cannot be read as a PNG");
    if (image->width != platform::screen_width || image->height != platform::screen_height)
        return fail(path + " is " + std::to_string(image->width) + "x" + std::to_string(image->height));
    if (!image->indexed)
        return fail(path + " is not an indexed PNG");
    // A palette shorter than vga_colours passes here; a pixel that uses a missing entry is refused
    // below.
    for (std::size_t c = 0; c < image->palette.size() && c < vga_colours.size(); ++c)
        if (image->palette[c] != vga_rgb(static_cast<int>(c)))
            return fail(path + ": palette entry " + std::to_string(c) + " is not VGA colour " + std::to_string(c));
    platform::Framebuffer screen;
    for (std::size_t i = 0; i < image->index.size(); ++i) {
        const std::uint8_t colour = image->index[i];
        if (colour >= vga_colours.size() || colour >= image->palette.size())
            return fail(path + ": pixel " + std::to_string(i) + " has index " + std::to_string(colour));
        screen.pixels[i] = colour;
    }
    return screen;
}

} // namespace testsupport
