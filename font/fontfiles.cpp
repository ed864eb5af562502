#include "font/fontfiles.hpp"

#include <cstdlib>
#include <cstring>

#include "platform/dosfile.hpp"

std::FILE* std24;
std::FILE* spc24;
std::FILE* spcsupp24;
std::FILE* asc24;
std::FILE* std15;
std::FILE* spc15;
std::FILE* spcsupp15;
std::FILE* asc15;

namespace {

struct FontFile {
    const char* name;
    std::FILE** stream;
    const char* message;
};

// Each set in its opening order.
const FontFile set24[] = {
    {"STDFONT.24", &std24, "\nCannot open STDFONT.24"},
    {"SPCFONT.24", &spc24, "\nCannot open SPCFONT.24"},
    {"SPCFSUPP.24", &spcsupp24, "\nCannot open SPCSUPP.24"},
    {"ASCFONT.24", &asc24, "\nCannot open ASCFONT.24"},
};
const FontFile set15[] = {
    {"STDFONT.15", &std15, "\nCannot open STDFONT.15"},
    {"SPCFONT.15", &spc15, "\nCannot open SPCFONT.15"},
    {"SPCFSUPP.15", &spcsupp15, "\nCannot open SPCSUPP.15"},
    {"ASCFONT.15", &asc15, "\nCannot open ASCFONT.15"},
};

constexpr std::size_t path_size = 80;

// The path is built in a fixed buffer; a prefix too long for it makes the
// file one that cannot be opened, rather than a copy past the buffer.
void openset(const FontFile (&set)[4], const char* prefix)
{
    for (const FontFile& file : set) {
        char path[path_size];
        const std::size_t prefixlen = std::strlen(prefix);
        const std::size_t namelen = std::strlen(file.name);
        if (prefixlen + namelen < sizeof path) {
            std::memcpy(path, prefix, prefixlen);
            std::memcpy(path + prefixlen, file.name, namelen + 1);
            *file.stream = dosfopen(path, "rb");
        } else {
            *file.stream = nullptr;
        }
        if (*file.stream == nullptr) {
            std::puts(file.message);
            std::exit(1);
        }
    }
}

// Closes the streams in the order given; the result is that of the last.
std::int16_t closeset(std::FILE** const (&order)[4])
{
    int result = 0;
    for (std::FILE** stream : order) {
        result = std::fclose(*stream);
        *stream = nullptr;
    }
    return static_cast<std::int16_t>(result == 0 ? 0 : -1);
}

} // namespace

void openfont24(const char* prefix) { openset(set24, prefix); }

void openfont15(const char* prefix) { openset(set15, prefix); }

std::int16_t closefont24() { return closeset({&spcsupp24, &spc24, &std24, &asc24}); }

std::int16_t closefont15() { return closeset({&spcsupp15, &spc15, &std15, &asc15}); }
