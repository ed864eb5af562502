#pragma once

#include <iconv.h>

#include <cstdint>
#include <optional>
#include <string>

namespace mkfont {

// One of glibc's iconv converters from a legacy encoding to Unicode.
class Decoder {
public:
    // Opens the converter from encoding (an iconv name such as "BIG5");
    // ok() is false when glibc has no such converter.
    explicit Decoder(const char* encoding);
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    // The one character that bytes stand for; nullopt when the converter
    // rejects them or makes more or fewer than one character of them.
    std::optional<char32_t> decode(const std::string& bytes);

private:
    iconv_t cd_;
};

// The character a byte stands for on the PC's screen, code page 437 with
// the graphic symbols of its control codes: 0x01-0x1F and 0x7F as the
// symbols (U+263A, U+263B, U+2665, ... U+2302), 0x20-0x7E as ASCII and
// 0x80-0xFF as code page 437 (from iconv's IBM437). 0x00 stands for none.
// nullopt also when iconv lacks IBM437.
std::optional<char32_t> cp437char(std::uint8_t byte, Decoder& ibm437);

// The ordinary form of a full-width character (U+FF01-U+FF5E,
// U+FFE0-U+FFE6), for a font that lacks the full-width one; 0 for any
// other character.
char32_t plainform(char32_t fullwidth);

} // namespace mkfont
