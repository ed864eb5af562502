/*
 * Turns a framebuffer into a PNG by handing its pixels and the VGA palette to encode_png, either
 * for the caller to keep or for a file.
 */
#include "platform/screen/snapshot.hpp"

#include "platform/files/wholefile.hpp"
#include "platform/screen/framebuffer.hpp"
#include "platform/screen/pngencode.hpp"

namespace platform {

std::vector<std::uint8_t> encode_screen(const Framebuffer& screen, std::string* error)
{
    return encode_png(screen_width, screen_height, vga_palette, screen.pixels, PngEffort::standard, error);
}

bool write_png(const std::string& path, const Framebuffer& screen, std::string* error)
{
    std::string reason;
    const std::vector<std::uint8_t> png =
        encode_png(screen_width, screen_height, vga_palette, screen.pixels, PngEffort::thorough, &reason);
    // An empty vector means the encoder failed, so return before write_whole_file is given zero
    // bytes to write.
    if (png.empty()) {
        *error = path + ": " + reason;
        return false;
    }
    return write_whole_file(path, png, error);
}

} // namespace platform
