#include "text/utf8.hpp"

namespace platform {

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

char32_t utf8_decode(std::string_view character)
{
    const auto byte = [character](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(character[i]));
    };
    // The lead keeps 7, 5, 4 or 3 bits by the length; each other byte six.
    static constexpr char32_t lead_bits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t c = byte(0) & lead_bits[character.size()];
    for (std::size_t i = 1; i < character.size(); ++i)
        c = c << 6 | (byte(i) & 0x3F);
    return c;
}

void append_utf8(char32_t c, std::string* out)
{
    const auto put = [out](char32_t bits) { out->push_back(static_cast<char>(bits)); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0 | c >> 6);
        put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        put(0xE0 | c >> 12);
        put(0x80 | (c >> 6 & 0x3F));
        put(0x80 | (c & 0x3F));
    } else {
        put(0xF0 | c >> 18);
        put(0x80 | (c >> 12 & 0x3F));
        put(0x80 | (c >> 6 & 0x3F));
        put(0x80 | (c & 0x3F));
    }
}

} // namespace platform
