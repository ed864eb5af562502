#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/export/fontdir.hpp"

namespace fontexport {

// The code of each record and the Unicode character it stands for: the
// way back of the mapping that big5vga-mkfont draws the files by.
//
//   file       code             character
//   STDFONT,   its Big5 code    iconv's BIG5
//   SPCFONT
//   SPCFSUPP   its Big5 code    iconv's BIG5-HKSCS; where that has no single
//                               character, BIG5's private-use code
//                               (U+F6B1-U+F81D, the ETEN extension)
//   ASCFONT    the byte         code page 437, with the PC's symbols for
//                               0x01-0x1F and 0x7F; 0x00 has none
//   big5vga-uao.*  its Big5 code  the Big5-UAO tables (text/big5uao.hpp)
struct RecordChar {
    std::uint16_t code;     // Big5 code (lead << 8 | trail) or the byte
    char32_t character;     // 0: the code stands for no character
};

class UnicodeMap {
public:
    // Opens the iconv converters; nullptr with *error set to one line when
    // glibc lacks one of them.
    static std::unique_ptr<UnicodeMap> open(std::string* error);
    ~UnicodeMap();
    UnicodeMap(const UnicodeMap&) = delete;
    UnicodeMap& operator=(const UnicodeMap&) = delete;

    // The code and character of every record of a file, in record order.
    std::vector<RecordChar> records(const FontFileLayout& file);

private:
    struct Converters;
    explicit UnicodeMap(std::unique_ptr<Converters> c);
    std::unique_ptr<Converters> c_;
};

} // namespace fontexport
