#pragma once

#include <iconv.h>

#include <cstddef>
#include <string>

namespace typetool {

// The length of the well-formed UTF-8 character at the start of text
// (1 to 4), or 0 when its bytes are not one: a stray continuation byte, an
// overlong form, a surrogate, a code point above U+10FFFF, or a sequence cut
// short by the end of text.
std::size_t utf8_length(const char* text, std::size_t size);

// Converts UTF-8 text to Big5 through iconv's "BIG5" converter.
class BigFive {
public:
    BigFive();
    ~BigFive();
    BigFive(const BigFive&) = delete;
    BigFive& operator=(const BigFive&) = delete;

    // Whether the converter could be had; when not, error() says why.
    bool ready() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    const std::string& error() const { return error_; }

    // Converts one piece of well-formed UTF-8 text into *big5; a character
    // that Big5 lacks becomes one '?'. Returns the byte offset of the first
    // byte that is not well-formed UTF-8 (nothing is converted then), or
    // npos when all went well.
    std::size_t convert(const std::string& utf8, std::string* big5);

private:
    iconv_t cd_;
    std::string error_;
};

} // namespace typetool
