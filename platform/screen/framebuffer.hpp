#pragma once

#include <array>
#include <cstdint>

namespace platform {

inline constexpr int screen_width = 640;
inline constexpr int screen_height = 480;
inline constexpr int colour_count = 16;

// The screen: one colour number (0-15) per pixel, row by row from the top.
// It is the truth; displays and snapshots only read it.
struct Framebuffer {
    std::array<std::uint8_t, screen_width * screen_height> pixels{};

    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * screen_width + x)]; }
    std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y * screen_width + x)]; }
};

// The one framebuffer of the machine. Inline, as every block transfer asks.
inline Framebuffer& framebuffer()
{
    static Framebuffer screen;
    return screen;
}

struct Rgb {
    std::uint8_t r, g, b;
};

// The standard VGA 16-colour palette, indexed by colour number.
inline constexpr std::array<Rgb, colour_count> vga_palette{{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

} // namespace platform
