#pragma once

#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/utf8.hpp"

namespace toolshared {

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

// Which Big5 codes a conversion to Big5 may give.
enum class Big5Reach : std::uint8_t {
    uao,     // every double-byte code of Big5-UAO (leads 0x81-0xFE): the ANSI engine pairs them all
    writers, // leads 0xA1-0xF9 only, which the system's writers draw; any other character Big5 lacks
};

// Converts UTF-8 text to Big5 through the Big5-UAO tables
// (text/big5uao.hpp) as it comes, piece by piece and character by
// character, so that the caller knows which character became what.
class Utf8ToBig5 {
public:
    explicit Utf8ToBig5(Big5Reach reach = Big5Reach::uao) : reach_(reach) { }

    // The tables are built in: always ok, for callers that ask.
    bool ok() const { return true; }
    const std::string& error() const { return error_; }

    // Where a call of convert stopped: the bytes of the piece it used, and
    // whether it stopped at a byte that begins no well-formed character.
    struct Stop {
        std::size_t used;
        bool malformed;
    };

    template <typename Each>
    Stop convert(std::string_view piece, bool at_end, std::string* big5, Each each)
    {
        for (std::size_t i = 0; i < piece.size();) {
            const std::string_view rest = piece.substr(i);
            const std::size_t length = platform::utf8_length(rest.data(), rest.size());
            if (length == 0)
                return {i, at_end || !platform::utf8_could_begin(rest)};
            const std::string_view character = rest.substr(0, length);
            bool lacking = false;
            // ASCII is itself in Big5.
            if (length == 1)
                big5->push_back(character[0]);
            else if (!append(character, big5)) {
                big5->push_back('?');
                lacking = true;
            }
            i += length;
            if (!each(character, lacking))
                return {i, false};
        }
        return {piece.size(), false};
    }

private:
    // Appends the Big5 form of one character; false, appending nothing,
    // when Big5 (within reach_) lacks it.
    bool append(std::string_view character, std::string* big5);

    Big5Reach reach_;
    std::string error_;
};

} // namespace toolshared
