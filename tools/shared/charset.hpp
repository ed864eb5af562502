#pragma once

#include <iconv.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace toolshared {

// The length of the well-formed UTF-8 character at the start of text
// (1 to 4), or 0 when its bytes are not one: a stray continuation byte, an
// overlong form, a surrogate, a code point above U+10FFFF, or a sequence cut
// short by the end of text.
std::size_t utf8_length(const char* text, std::size_t size);

// Whether bytes, fewer than a character's four, could begin a well-formed
// UTF-8 character that more bytes complete: what a piece of text cut at any
// place may end in.
bool utf8_could_begin(std::string_view bytes);

// One of glibc's iconv converters, opened once and used for whole pieces
// of text, each converted from a fresh state.
class Iconv {
public:
    // Opens the converter from encoding from to encoding to (iconv names
    // such as "BIG5"); ok() is false when glibc has no such converter, and
    // error() says why in one line.
    Iconv(const char* to, const char* from);
    ~Iconv();
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    const std::string& error() const { return error_; }

    // The whole of in converted, shift state flushed; nullopt when the
    // converter rejects any of it (or is not ok()).
    std::optional<std::string> convert(std::string_view in);

private:
    iconv_t cd_;
    std::string error_;
};

// Decodes one character of a legacy encoding into Unicode.
class CharDecoder {
public:
    explicit CharDecoder(const char* encoding) : iconv_("UTF-32LE", encoding) {}

    bool ok() const { return iconv_.ok(); }
    const std::string& error() const { return iconv_.error(); }
    // The one character that bytes stand for; nullopt when the converter
    // rejects them or makes more or fewer than one character of them.
    std::optional<char32_t> decode(std::string_view bytes);

private:
    Iconv iconv_;
};

// Converts UTF-8 text to Big5 through iconv's "BIG5" converter, character
// by character, so that the caller knows which character became what.
class Utf8ToBig5 {
public:
    Utf8ToBig5() : iconv_("BIG5", "UTF-8") {}

    bool ok() const { return iconv_.ok(); }
    const std::string& error() const { return iconv_.error(); }

    // Appends the Big5 form of one well-formed UTF-8 character (as
    // utf8_length measures it) to *big5; false, appending nothing, when
    // Big5 lacks the character.
    bool convert_char(std::string_view utf8_char, std::string* big5);

    // Converts well-formed UTF-8 text into *big5 (replacing what it held),
    // a character that Big5 lacks becoming one '?'. Returns the byte offset
    // of the first byte that is not well-formed UTF-8 (*big5 then holds the
    // text before it), or npos.
    std::size_t convert(std::string_view utf8, std::string* big5);

private:
    Iconv iconv_;
};

} // namespace toolshared
