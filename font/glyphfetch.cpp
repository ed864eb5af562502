#include "font/glyphfetch.hpp"

#include <cstdio>
#include <cstring>

#include "font/fontfiles.hpp"
#include "font/fontlayout.hpp"

// Font records as font/fontlayout.hpp lays them out: no header, record n
// at byte n * size, rows top to bottom, each row's bytes left to right, bit
// 7 the leftmost pixel of its byte.
//
// Strip-major destination: record byte r * B + k (row r, byte k of B) goes
// to destination byte k * H + r (strip k, row r) for a glyph of H rows.

namespace {

// The glyph sizes the fetchers hand out are the files' record sizes.
static_assert(fontfilelayout(24, FontKind::standard).recordbytes == wide24bytes);
static_assert(fontfilelayout(24, FontKind::special).recordbytes == wide24bytes);
static_assert(fontfilelayout(24, FontKind::supplementary).recordbytes == wide24bytes);
static_assert(fontfilelayout(24, FontKind::singlebyte).recordbytes == narrow24bytes);
static_assert(fontfilelayout(15, FontKind::standard).recordbytes == wide15bytes);
static_assert(fontfilelayout(15, FontKind::special).recordbytes == wide15bytes);
static_assert(fontfilelayout(15, FontKind::supplementary).recordbytes == wide15bytes);
static_assert(fontfilelayout(15, FontKind::singlebyte).recordbytes == narrow15bytes);

struct Window {
    std::uint16_t first;
    std::uint16_t last;
};

constexpr Window windowof(FontKind kind)
{
    const FontFileLayout& f = fontfilelayout(24, kind);
    return {f.firstindex, f.lastindex()};
}

// The index windows of the double-byte files (the same in both sets), in
// the order they are tested.
constexpr Window supp_window = windowof(FontKind::supplementary);
constexpr Window spc_window = windowof(FontKind::special);
constexpr Window std_window = windowof(FontKind::standard);
static_assert([] {
    for (FontKind kind : {FontKind::standard, FontKind::special, FontKind::supplementary})
        if (fontfilelayout(15, kind).firstindex != windowof(kind).first ||
            fontfilelayout(15, kind).lastindex() != windowof(kind).last)
            return false;
    return true;
}(), "both sets serve the same index windows");

bool inside(std::uint16_t index, Window w) { return index >= w.first && index <= w.last; }

// Reads the record of size bytes at offset into raw; the bytes that the
// file does not deliver (a failed seek, a short read) are 0. Offsets pass
// 16 bits from STDFONT.24 record 911 and STDFONT.15 record 2185 on.
void readrecord(std::FILE* stream, std::int32_t offset, std::uint8_t* raw, std::size_t size)
{
    std::size_t got = 0;
    if (std::fseek(stream, offset, SEEK_SET) == 0)
        got = std::fread(raw, 1, size, stream);
    if (got < size)
        std::memset(raw + got, 0, size - got);
}

// Rearranges a row-major record of Rows x BytesPerRow into strip-major
// dest. The sizes are constants, so the loops unroll.
template <int Rows, int BytesPerRow>
void tostrips(const std::uint8_t* raw, std::uint8_t* dest)
{
    for (int r = 0; r < Rows; ++r)
        for (int k = 0; k < BytesPerRow; ++k)
            dest[k * Rows + r] = raw[r * BytesPerRow + k];
}

// A double-byte fetch in a set whose three files are given; a blank glyph
// for an index in no window.
template <int Rows, int BytesPerRow>
void getwide(std::uint16_t fontindex, std::uint8_t* dest, std::FILE* supp, std::FILE* spc, std::FILE* standard)
{
    constexpr std::size_t size = Rows * BytesPerRow;
    std::uint8_t raw[size];
    std::FILE* stream;
    Window window;
    if (inside(fontindex, supp_window)) {
        stream = supp;
        window = supp_window;
    } else if (inside(fontindex, spc_window)) {
        stream = spc;
        window = spc_window;
    } else if (inside(fontindex, std_window)) {
        stream = standard;
        window = std_window;
    } else {
        std::memset(dest, 0, size);
        return;
    }
    const std::int32_t record = fontindex - window.first;
    readrecord(stream, record * static_cast<std::int32_t>(size), raw, size);
    tostrips<Rows, BytesPerRow>(raw, dest);
}

} // namespace

void getwide24(std::uint16_t fontindex, std::uint8_t* dest)
{
    getwide<24, wide24bytes / 24>(fontindex, dest, spcsupp24, spc24, std24);
}

void getwide15(std::uint16_t fontindex, std::uint8_t* dest)
{
    getwide<15, wide15bytes / 15>(fontindex, dest, spcsupp15, spc15, std15);
}

void getnarrow24(std::uint8_t character, std::uint8_t* dest)
{
    std::uint8_t raw[narrow24bytes];
    readrecord(asc24, character * narrow24bytes, raw, sizeof raw);
    tostrips<24, 2>(raw, dest);
}

// A 15-dot single-byte record is one strip already: read straight into dest.
void getnarrow15(std::uint8_t character, std::uint8_t* dest)
{
    readrecord(asc15, character * narrow15bytes, dest, narrow15bytes);
}
