#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "font/fontlayout.hpp"

// The two font files of our own, beside the eight in et3/, for the Big5-UAO
// codes that the eight files do not hold: leads 0x81-0xA0 and 0xFA-0xFE,
// and A3C0-A3FE and C8D4-C8FE, which lie in no window of big5index. Their
// names are no DOS names, so that nobody takes them for files of the DOS
// system; the system itself (the demo) never opens them, only the ANSI
// painter of big5vga-type --ansi and big5vga-term does.
//
// A file is a plain run of records as the eight files' double-byte ones
// are (font/fontlayout.hpp): rows top to bottom, each row's bytes left to
// right, bit 7 the leftmost pixel. Record n is the n-th of those codes in
// Big5 order:
//
//   codes                 records
//   8140-A0FE             0-5023     (lead - 0x81) * 157 + trail's place
//   A3C0-A3FE             5024-5086  5024 + trail - 0xC0
//   C8D4-C8FE             5087-5129  5087 + trail - 0xD4
//   FA40-FEFE             5130-5914  5130 + (lead - 0xFA) * 157 + trail's place
//
// where a trail's place is trail - 0x40 for 0x40-0x7E and trail - 0xA1 + 63
// for 0xA1-0xFE. A record of nothing but 0 bytes holds no glyph: the code's
// character is in the Private Use Area, or no font has it; it is drawn as a
// box.

inline constexpr int uaorecords = 5915;

// The two files in fontlayout's terms; their records are numbered as
// below, not by font index (firstindex is 0).
inline constexpr std::array<FontFileLayout, 2> uaofontlayout{{
    {"big5vga-uao.24", 24, FontKind::uao, 24, 24, 72, uaorecords, 0},
    {"big5vga-uao.15", 15, FontKind::uao, 16, 15, 30, uaorecords, 0},
}};

// The file that goes with a set.
constexpr const FontFileLayout& uaofontfile(int dots) { return uaofontlayout[dots == 24 ? 0 : 1]; }

namespace uaodetail {
constexpr int trailplace(std::uint8_t trail)
{
    if (trail >= 0x40 && trail <= 0x7E)
        return trail - 0x40;
    if (trail >= 0xA1 && trail <= 0xFE)
        return trail - 0xA1 + 63;
    return -1;
}
} // namespace uaodetail

// The record of a Big5 code (lead << 8 | trail) in the two files; -1 for a
// code that the eight files hold, and for anything that is no code.
constexpr int uaorecord(std::uint16_t code)
{
    const auto lead = static_cast<std::uint8_t>(code >> 8);
    const auto trail = static_cast<std::uint8_t>(code & 0xFF);
    const int place = uaodetail::trailplace(trail);
    if (place < 0)
        return -1;
    if (lead >= 0x81 && lead <= 0xA0)
        return (lead - 0x81) * 157 + place;
    if (lead == 0xA3 && trail >= 0xC0)
        return 5024 + trail - 0xC0;
    if (lead == 0xC8 && trail >= 0xD4)
        return 5087 + trail - 0xD4;
    if (lead >= 0xFA && lead <= 0xFE)
        return 5130 + (lead - 0xFA) * 157 + place;
    return -1;
}

// The code of record n (0 to uaorecords - 1).
constexpr std::uint16_t uaorecordcode(int n)
{
    const auto pair = [](int lead, int place) {
        return static_cast<std::uint16_t>(lead << 8 | (place < 63 ? 0x40 + place : 0xA1 + place - 63));
    };
    if (n < 5024)
        return pair(0x81 + n / 157, n % 157);
    if (n < 5087)
        return static_cast<std::uint16_t>(0xA3C0 + n - 5024);
    if (n < 5130)
        return static_cast<std::uint16_t>(0xC8D4 + n - 5087);
    return pair(0xFA + (n - 5130) / 157, (n - 5130) % 157);
}

static_assert(uaorecord(0x8140) == 0 && uaorecord(0xA0FE) == 5023 && uaorecord(0xA3FE) == 5086 &&
              uaorecord(0xC8FE) == 5129 && uaorecord(0xFEFE) == uaorecords - 1 && uaorecordcode(5130) == 0xFA40);
static_assert(uaofontlayout[0].recordbytes == 24 / 8 * 24 && uaofontlayout[1].recordbytes == 16 / 8 * 15);

// Opens a set's file from the DOS directory prefix (ending in its
// separator, "c:\et3\"), for the fetcher below. False, with *why set to
// one line and no message of its own, when it cannot: fonts made by an
// older big5vga-mkfont lack it. A file already open is closed first.
bool openuaofont(int dots, const char* prefix, std::string* why);

// Closes a set's file if it is open.
void closeuaofont(int dots);

// Whether a set's file is open.
bool uaofontopen(int dots);

// The glyph of a code that the eight files lack, from the set's file,
// strip-major as the system's fetchers leave it (font/glyphfetch.hpp:
// 72 bytes at 24 dots, 30 at 15). False, dest all 0, when the file is not
// open, lacks the record, or the record holds no glyph.
bool getuao(int dots, std::uint16_t code, std::uint8_t* dest);
