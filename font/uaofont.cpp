/*
 * Keeps one stream per dot size, null while closed, which openuaofont sets, getuao seeks and reads
 * for each glyph, and closeuaofont clears.
 */
#include "font/uaofont.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files/dosfile.hpp"

namespace {

std::FILE* uao24;
std::FILE* uao15;

// Returns a reference so that callers can replace the stream; any dots but 24 means the 15-dot
// set, as in uaofontfile.
std::FILE*& streamof(int dots) { return dots == 24 ? uao24 : uao15; }

} // namespace

bool openuaofont(int dots, const char* prefix, std::string* why)
{
    // Closing first means a failed open leaves the set closed, not on its former file.
    closeuaofont(dots);
    const std::string path = std::string(prefix) + uaofontfile(dots).name;
    // doshostpath says why a name is missing without a message of its own;
    // dosfopen would print one.
    std::string host;
    if (!doshostpath(path.c_str(), &host, why))
        return false;
    std::FILE* stream = dosfopen(path.c_str(), "rb");
    if (stream == nullptr) {
        *why = host + ": " + std::strerror(errno);
        return false;
    }
    streamof(dots) = stream;
    return true;
}

void closeuaofont(int dots)
{
    std::FILE*& stream = streamof(dots);
    if (stream != nullptr)
        std::fclose(stream);
    stream = nullptr;
}

bool uaofontopen(int dots) { return streamof(dots) != nullptr; }

bool getuao(int dots, std::uint16_t code, std::uint8_t* dest)
{
    const FontFileLayout& file = uaofontfile(dots);
    const auto size = static_cast<std::size_t>(file.recordbytes);
    // Cleared before the checks, so each early return leaves a blank glyph.
    std::memset(dest, 0, size);
    std::FILE* stream = streamof(dots);
    const int record = uaorecord(code);
    if (stream == nullptr || record < 0)
        return false;
    std::uint8_t raw[72];
    static_assert(sizeof raw >= static_cast<std::size_t>(uaofontlayout[0].recordbytes) &&
                  sizeof raw >= static_cast<std::size_t>(uaofontlayout[1].recordbytes));
    // Code 0xA3C0 is record 5024, at byte 361728 with 72-byte records; a short read stays in raw
    // and never reaches dest.
    if (std::fseek(stream, static_cast<long>(record) * file.recordbytes, SEEK_SET) != 0 ||
        std::fread(raw, 1, size, stream) != size)
        return false;
    // Row-major to strip-major, as the system's fetchers do.
    const int strips = file.width / 8;
    bool ink = false;
    for (int r = 0; r < file.height; ++r)
        for (int k = 0; k < strips; ++k) {
            const std::uint8_t bits = raw[r * strips + k];
            // At 15 dots, row 2's right byte goes from raw[5] to dest[17].
            dest[k * file.height + r] = bits;
            ink = ink || bits != 0;
        }
    return ink;
}
