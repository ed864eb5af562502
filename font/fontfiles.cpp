#include "font/fontfiles.hpp"

#include <cstdlib>
#include <cstring>

#include "font/fontlayout.hpp"
#include "platform/files/dosfile.hpp"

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
    const FontFileLayout* layout;
    std::FILE** stream;
    const char* message;
};

// Each set in its opening order, which is fontlayout's. The messages are
// the system's own, word for word: "SPCSUPP" names the file SPCFSUPP as
// the system always printed it.
const FontFile set24[] = {
    {&fontfilelayout(24, FontKind::standard), &std24, "\nCannot open STDFONT.24"},
    {&fontfilelayout(24, FontKind::special), &spc24, "\nCannot open SPCFONT.24"},
    {&fontfilelayout(24, FontKind::supplementary), &spcsupp24, "\nCannot open SPCSUPP.24"},
    {&fontfilelayout(24, FontKind::singlebyte), &asc24, "\nCannot open ASCFONT.24"},
};
const FontFile set15[] = {
    {&fontfilelayout(15, FontKind::standard), &std15, "\nCannot open STDFONT.15"},
    {&fontfilelayout(15, FontKind::special), &spc15, "\nCannot open SPCFONT.15"},
    {&fontfilelayout(15, FontKind::supplementary), &spcsupp15, "\nCannot open SPCSUPP.15"},
    {&fontfilelayout(15, FontKind::singlebyte), &asc15, "\nCannot open ASCFONT.15"},
};
static_assert(fontslot(24, FontKind::standard) < fontslot(24, FontKind::special) &&
                  fontslot(24, FontKind::special) < fontslot(24, FontKind::supplementary) &&
                  fontslot(24, FontKind::supplementary) < fontslot(24, FontKind::singlebyte),
              "the sets open in fontlayout's order");

constexpr std::size_t path_size = 80;

// The path is built in a fixed buffer; a prefix too long for it makes the
// file one that cannot be opened, rather than a copy past the buffer.
void openset(const FontFile (&set)[4], const char* prefix)
{
    for (const FontFile& file : set) {
        char path[path_size];
        const std::size_t prefixlen = std::strlen(prefix);
        const std::size_t namelen = std::strlen(file.layout->name);
        if (prefixlen + namelen < sizeof path) {
            std::memcpy(path, prefix, prefixlen);
            std::memcpy(path + prefixlen, file.layout->name, namelen + 1);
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
