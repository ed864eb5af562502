#pragma once

#include <cstdint>

// The font index of a Big5 byte pair: 0x8001-0xBB25 for a double-byte
// character, 0 for any pair that is not one. Pure; may be called at any time.
std::uint16_t big5index(std::uint8_t lead, std::uint8_t trail);
