/*
 * Converts text between encodings in two ways: Iconv and CharDecoder go through a glibc converter,
 * while Utf8ToBig5 looks characters up in built-in tables. An Iconv that failed to open still
 * exists, with ok() false, and its convert gives nullopt. Since convert changes the converter's
 * state, one object can serve only one conversion at a time.
 */
#include "tools/shared/charset.hpp"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "text/big5uao.hpp"

namespace toolshared {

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
    // An earlier conversion rejected midway may have left shift state behind; this call clears it.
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
        // E2BIG only means the 256-byte buffer is full: its bytes are already in out, and the next
        // turn goes on with an empty one.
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
    // The low byte comes first: E3 FF 00 00 gives U+FFE3. The cast to unsigned char keeps a byte
    // of 80 or more from being sign-extended over the higher ones.
    const auto b = [&out](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>((*out)[i])); };
    return static_cast<char32_t>(b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
}

bool Utf8ToBig5::append(std::string_view character, std::string* big5)
{
    const std::uint16_t code = platform::uao_encode(platform::utf8_decode(character));
    const auto lead = static_cast<std::uint8_t>(code >> 8);
    // For writers a code such as FA40 is refused because its lead is above F9; for uao only 0 is.
    if (code == 0 || (reach_ == Big5Reach::writers && (lead < 0xA1 || lead > 0xF9)))
        return false;
    big5->push_back(static_cast<char>(lead));
    big5->push_back(static_cast<char>(code & 0xFF));
    return true;
}

} // namespace toolshared
