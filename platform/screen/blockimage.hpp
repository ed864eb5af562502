#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Block image, as getimage writes it and putimage reads it. Words are
// 16-bit, least significant byte first.
//
//   offset                 size        content
//   0                      2           width - 1
//   2                      2           height - 1
//   4                      rows * 4*B  pixel rows, top first; B = ceil(width / 8)
//   4 + rows * 4*B         2           counted by imagesize, never read
//
// Each row holds the 4 colour planes, colour bit 3 first, B bytes a plane.
// In a plane byte, bit 7 is the block's leftmost pixel of those 8 columns:
// the layout does not depend on where the block lies on the screen.
inline constexpr int image_planes = 4;
inline constexpr std::size_t image_header_bytes = 4;
inline constexpr std::size_t image_trailer_bytes = 2;

constexpr std::size_t plane_bytes(int width) { return static_cast<std::size_t>((width + 7) / 8); }

constexpr std::size_t row_bytes(int width) { return image_planes * plane_bytes(width); }

inline std::uint16_t read_word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

inline void write_word(std::uint8_t* p, unsigned value)
{
    p[0] = static_cast<std::uint8_t>(value & 0xFF);
    p[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

} // namespace platform
