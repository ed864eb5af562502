#pragma once

#include <array>
#include <cstdint>

namespace testsupport {

// The standard VGA 16-colour palette as 0xRRGGBB, indexed by colour number:
// the tests' own copy, written out by hand so that a wrong entry in the
// machine's table makes the picture tests fail.
inline constexpr std::array<std::uint32_t, 16> vga_colours{
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// A colour of that palette as its three bytes, red first.
constexpr std::array<std::uint8_t, 3> vga_rgb(int colour)
{
    const std::uint32_t v = vga_colours[static_cast<std::size_t>(colour)];
    return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

} // namespace testsupport
