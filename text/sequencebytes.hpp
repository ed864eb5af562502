#pragma once

#include <cstdint>

namespace platform {

// The part a byte plays in an escape sequence (ECMA-48, 5.4), for the key
// decoder and the ANSI parser alike:
//   0x00-0x1F  control       C0 controls, ESC (0x1B) among them
//   0x20-0x2F  intermediate  between the parameters and the final byte
//   0x30-0x3F  parameter     digits, ':' and ';', the private markers < = > ?
//   0x40-0x7E  final         ends a sequence
//   0x7F       del           nothing, wherever it comes
//   0x80-0xFF  high          outside the 7-bit code
enum class SequenceByte : std::uint8_t { control, intermediate, parameter, final, del, high };

constexpr SequenceByte sequence_byte(unsigned char b)
{
    if (b < 0x20)
        return SequenceByte::control;
    if (b < 0x30)
        return SequenceByte::intermediate;
    if (b < 0x40)
        return SequenceByte::parameter;
    if (b < 0x7F)
        return SequenceByte::final;
    return b == 0x7F ? SequenceByte::del : SequenceByte::high;
}

} // namespace platform
