#include "tests/support/pngread.hpp"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace testsupport {

std::optional<PngImage> read_png(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::fclose(file);
        return std::nullopt;
    }
    auto* image = new PngImage;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        delete image;
        return std::nullopt;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    image->width = static_cast<int>(png_get_image_width(png, info));
    image->height = static_cast<int>(png_get_image_height(png, info));
    const int type = png_get_color_type(png, info);
    image->indexed = type == PNG_COLOR_TYPE_PALETTE;

    png_colorp palette = nullptr;
    int entries = 0;
    if (image->indexed) {
        png_get_PLTE(png, info, &palette, &entries);
        png_set_packing(png);
    } else {
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_strip_alpha(png);
        png_set_gray_to_rgb(png);
    }
    png_read_update_info(png, info);
    const std::size_t rowbytes = png_get_rowbytes(png, info);
    std::vector<std::uint8_t> row(rowbytes);
    const auto pixels = static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height);
    image->rgb.reserve(pixels);
    for (int y = 0; y < image->height; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (int x = 0; x < image->width; ++x) {
            if (image->indexed) {
                const std::uint8_t i = row[static_cast<std::size_t>(x)];
                image->index.push_back(i);
                if (i < entries)
                    image->rgb.push_back({palette[i].red, palette[i].green, palette[i].blue});
                else
                    image->rgb.push_back({0, 0, 0});
            } else {
                const std::uint8_t* p = &row[static_cast<std::size_t>(x) * 3];
                image->rgb.push_back({p[0], p[1], p[2]});
            }
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    PngImage result = std::move(*image);
    delete image;
    return result;
}

std::optional<platform::Framebuffer> screen_from_png(const std::string& path)
{
    const auto image = read_png(path);
    if (!image || image->width != platform::screen_width || image->height != platform::screen_height)
        return std::nullopt;
    platform::Framebuffer screen;
    for (std::size_t i = 0; i < image->rgb.size(); ++i) {
        int colour = -1;
        for (int c = 0; c < platform::colour_count; ++c) {
            const auto& p = platform::vga_palette[static_cast<std::size_t>(c)];
            if (image->rgb[i] == std::array<std::uint8_t, 3>{p.r, p.g, p.b})
                colour = c;
        }
        if (colour < 0)
            return std::nullopt;
        screen.pixels[i] = static_cast<std::uint8_t>(colour);
    }
    return screen;
}

} // namespace testsupport
