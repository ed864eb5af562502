#include "tools/shared/charset.hpp"

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace toolshared {

bool utf8_could_begin(std::string_view bytes)
{
    if (bytes.size() >= 4)
        return false;
    // Padded with continuation bytes of some value (one of these suits every
    // lead's second byte), such a beginning is a whole character.
    for (const char pad : {'\x80', '\x90', '\xA0'}) {
        std::string padded(bytes);
        padded.append(4 - bytes.size(), pad);
        if (utf8_length(padded.data(), padded.size()) > bytes.size())
            return true;
    }
    return false;
}

std::size_t utf8_length(const char* text, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto byte = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    // The second byte's range depends on the lead (RFC 3629): this is what
    // keeps out overlong forms, surrogates and code points past U+10FFFF.
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else
        return 0;
    if (size < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

Iconv::Iconv(const char* to, const char* from) : cd_(iconv_open(to, from))
{
    if (!ok())
        error_ = std::string("cannot convert ") + from + " to " + to + ": " + std::strerror(errno);
}

Iconv::~Iconv()
{
    if (ok())
        iconv_close(cd_);
}

std::optional<std::string> Iconv::convert(std::string_view in)
{
    if (!ok())
        return std::nullopt;
    std::string out;
    char* from = const_cast<char*>(in.data());
    std::size_t left = in.size();
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    for (bool flushing = false;;) {
        char buffer[256];
        char* to = buffer;
        std::size_t room = sizeof buffer;
        // With no input left, a converter that keeps state may still hold
        // back its last character: the flushing call gives it out.
        const std::size_t result =
            flushing ? iconv(cd_, nullptr, nullptr, &to, &room) : iconv(cd_, &from, &left, &to, &room);
        out.append(buffer, static_cast<std::size_t>(to - buffer));
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG)
            return std::nullopt;
        if (result != static_cast<std::size_t>(-1)) {
            if (flushing)
                return out;
            if (left == 0)
                flushing = true;
        }
    }
}

std::optional<char32_t> CharDecoder::decode(std::string_view bytes)
{
    const std::optional<std::string> out = iconv_.convert(bytes);
    if (!out || out->size() != 4)
        return std::nullopt;
    const auto b = [&out](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>((*out)[i])); };
    return static_cast<char32_t>(b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
}

bool Utf8ToBig5::convert_char(std::string_view utf8_char, std::string* big5)
{
    const std::optional<std::string> out = iconv_.convert(utf8_char);
    if (!out || out->empty())
        return false;
    big5->append(*out);
    return true;
}

std::size_t Utf8ToBig5::convert(std::string_view utf8, std::string* big5)
{
    big5->clear();
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t length = utf8_length(utf8.data() + i, utf8.size() - i);
        if (length == 0)
            return i;
        if (!convert_char(utf8.substr(i, length), big5))
            big5->push_back('?');
        i += length;
    }
    return std::string::npos;
}

} // namespace toolshared
