/*
 * Saves a framebuffer as a 4-bit palette PNG through libpng. write_png creates a temporary file
 * beside the target, lets encode fill it, and renames it over the target only after every step has
 * succeeded. On failure the temporary file is removed and the target keeps its earlier contents.
 */
#include "snapshot.hpp"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "framebuffer.hpp"

namespace platform {
namespace {

// libpng reports errors by longjmp; this frame holds nothing that needs a
// destructor, so the jump is safe. Returns the libpng error text or nullptr.
const char* encode(std::FILE* file, const Framebuffer& screen)
{
    // Static, so that the text outlives this call: write_png reads the returned pointer after
    // encode is done.
    static char message[256];
    png_structp png = png_create_write_struct(
        PNG_LIBPNG_VER_STRING, message,
        [](png_structp p, png_const_charp text) {
            std::snprintf(static_cast<char*>(png_get_error_ptr(p)), sizeof message, "%s", text);
            png_longjmp(p, 1);
        },
        nullptr);
    if (!png)
        return "cannot create the PNG writer";
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return "cannot create the PNG writer";
    }
    // A libpng error in any call below lands here with a nonzero value, after the error callback
    // has filled message.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return message;
    }

    png_init_io(png, file);
    png_set_IHDR(png, info, screen_width, screen_height, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[colour_count];
    for (int i = 0; i < colour_count; ++i)
        palette[i] = {vga_palette[static_cast<std::size_t>(i)].r, vga_palette[static_cast<std::size_t>(i)].g,
                      vga_palette[static_cast<std::size_t>(i)].b};
    png_set_PLTE(png, info, palette, colour_count);
    png_write_info(png, info);
    // The framebuffer holds one byte a pixel but the PNG has 4-bit samples; packing makes libpng
    // join two pixels into each byte, so a row of 640 becomes 320 bytes.
    png_set_packing(png);
    for (int y = 0; y < screen_height; ++y)
        png_write_row(png, &screen.pixels[static_cast<std::size_t>(y * screen_width)]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return nullptr;
}

mode_t current_umask()
{
    // umask can only be read by setting it, so the old mask is put back at once.
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

} // namespace

bool write_png(const std::string& path, const Framebuffer& screen, std::string* error)
{
    // The same directory means the same file system, which rename needs.
    std::string temporary = path + ".XXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; a picture is as readable as any file.
    std::FILE* file = fchmod(fd, 0666 & ~current_umask()) == 0 ? fdopen(fd, "wb") : nullptr;
    if (!file) {
        *error = path + ": " + std::strerror(errno);
        close(fd);
        unlink(name.data());
        return false;
    }

    const char* failure = encode(file, screen);
    // Buffered data may fail to reach the disk only now or at fclose; the first failure is the one
    // reported.
    if (std::fflush(file) != 0 && !failure)
        failure = std::strerror(errno);
    if (std::fclose(file) != 0 && !failure)
        failure = std::strerror(errno);
    if (!failure && std::rename(name.data(), path.c_str()) != 0)
        failure = std::strerror(errno);
    if (failure) {
        *error = path + ": " + failure;
        unlink(name.data());
        return false;
    }
    return true;
}

} // namespace platform
