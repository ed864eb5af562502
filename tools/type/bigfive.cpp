#include "tools/type/bigfive.hpp"

#include <cerrno>
#include <cstring>

namespace typetool {

std::size_t utf8_length(const char* text, std::size_t size)
{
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

BigFive::BigFive() : cd_(iconv_open("BIG5", "UTF-8"))
{
    if (!ready())
        error_ = std::string("cannot convert UTF-8 to Big5: ") + std::strerror(errno);
}

BigFive::~BigFive()
{
    if (ready())
        iconv_close(cd_);
}

std::size_t BigFive::convert(const std::string& utf8, std::string* big5)
{
    // Checked first, so that iconv's EILSEQ below can only mean a
    // character that Big5 lacks.
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t length = utf8_length(utf8.data() + i, utf8.size() - i);
        if (length == 0)
            return i;
        i += length;
    }

    big5->clear();
    char* in = const_cast<char*>(utf8.data());
    std::size_t inleft = utf8.size();
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    while (inleft > 0) {
        char buffer[4096];
        char* to = buffer;
        std::size_t outleft = sizeof buffer;
        const std::size_t result = iconv(cd_, &in, &inleft, &to, &outleft);
        big5->append(buffer, static_cast<std::size_t>(to - buffer));
        if (result != static_cast<std::size_t>(-1) || errno == E2BIG)
            continue;
        // A character that Big5 lacks (EILSEQ; EINVAL cannot come from
        // well-formed input): one '?' for the whole character.
        const std::size_t length = utf8_length(in, inleft);
        const std::size_t skip = length == 0 ? 1 : length;
        in += skip;
        inleft -= skip;
        big5->push_back('?');
    }
    return std::string::npos;
}

} // namespace typetool
