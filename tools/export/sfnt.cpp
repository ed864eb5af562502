/*
 * Edits and queries the bytes of an OpenType font directly. half_em_advances rounds the font's
 * advances to half ems in place, then brings the widest advance and the checksums into line;
 * unmapped_characters looks each wanted character up in the cmap and changes nothing. Both find
 * their tables through find_table and read through Bytes, so a damaged offset ends in a missing
 * value instead of a read out of bounds.
 */
#include "tools/export/sfnt.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

namespace fontexport {
namespace {

// Bounds-checked big-endian access to the font's bytes: a read past the
// end gives nullopt, never a byte beyond it.
class Bytes {
public:
    explicit Bytes(std::span<const std::uint8_t> b) : b_(b) {}
    // Written without at + count, which could wrap. With 10 bytes, at 8 and count 4, only 2 are
    // left, so the answer is false.
    bool has(std::size_t at, std::size_t count) const { return at <= b_.size() && count <= b_.size() - at; }
    std::optional<std::uint32_t> u16(std::size_t at) const
    {
        if (!has(at, 2))
            return std::nullopt;
        return static_cast<std::uint32_t>(b_[at] << 8 | b_[at + 1]);
    }
    std::optional<std::uint32_t> u32(std::size_t at) const
    {
        if (!has(at, 4))
            return std::nullopt;
        return static_cast<std::uint32_t>(b_[at]) << 24 | static_cast<std::uint32_t>(b_[at + 1]) << 16 |
               static_cast<std::uint32_t>(b_[at + 2]) << 8 | b_[at + 3];
    }
    // The checksum of bytes [at, at + length), zero-padded.
    std::uint32_t checksum(std::size_t at, std::size_t length) const
    {
        // The sum of big-endian 32-bit words, wrapping at 2^32. For a length of 6 the second word
        // is bytes 4 and 5 and two zeros. The range is not checked here: it must lie within the
        // font.
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i < length; i += 4) {
            std::uint32_t word = 0;
            for (std::size_t k = 0; k < 4; ++k)
                word = word << 8 | (i + k < length ? b_[at + i + k] : 0u);
            sum += word;
        }
        return sum;
    }
    std::size_t size() const { return b_.size(); }

private:
    std::span<const std::uint8_t> b_;
};

// Writes within bounds already read.
void put16(std::vector<std::uint8_t>& font, std::size_t at, std::uint32_t v)
{
    font[at] = static_cast<std::uint8_t>(v >> 8);
    font[at + 1] = static_cast<std::uint8_t>(v);
}

void put32(std::vector<std::uint8_t>& font, std::size_t at, std::uint32_t v)
{
    for (std::size_t i = 0; i < 4; ++i)
        font[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

struct Table {
    // Kept so that the table's checksum, 4 bytes into the record, can be rewritten.
    std::size_t record = 0; // where its record is in the directory
    std::size_t offset = 0;
    std::size_t length = 0;
};

// The table of a tag, its bytes within the font; nullopt when there is none.
std::optional<Table> find_table(const Bytes& b, const char (&tag)[5])
{
    const std::optional<std::uint32_t> count = b.u16(4);
    if (!count)
        return std::nullopt;
    // The tag as the number u32 reads from a record: "head" is 0x68656164.
    const std::uint32_t wanted = static_cast<std::uint32_t>(tag[0]) << 24 | static_cast<std::uint32_t>(tag[1]) << 16 |
                                 static_cast<std::uint32_t>(tag[2]) << 8 | static_cast<std::uint32_t>(tag[3]);
    for (std::size_t i = 0; i < *count; ++i) {
        // The directory starts at byte 12 with 16 bytes a record, so the second is at 28.
        const std::size_t record = 12 + 16 * i;
        const auto t = b.u32(record), offset = b.u32(record + 8), length = b.u32(record + 12);
        if (!t || !offset || !length)
            return std::nullopt;
        // A table that runs past the font's end is passed over as if absent, so callers may read
        // anywhere within the length returned.
        if (*t == wanted && b.has(*offset, *length))
            return Table{record, *offset, *length};
    }
    return std::nullopt;
}

// The glyph of c in a cmap subtable of format 4 or 12 at `at`; 0 for none.
std::uint32_t lookup(const Bytes& b, std::size_t at, char32_t c)
{
    const std::uint32_t format = b.u16(at).value_or(0);
    if (format == 12) {
        // The count comes from the font and may be too large; the loop then stops at the first
        // group that cannot be read.
        const std::uint32_t groups = b.u32(at + 12).value_or(0);
        for (std::size_t g = 0; g < groups; ++g) {
            const std::size_t group = at + 16 + 12 * g;
            const auto start = b.u32(group), end = b.u32(group + 4), first = b.u32(group + 8);
            if (!start || !end || !first)
                return 0;
            // Glyphs run in step with the characters: in a group from U+0041 with first glyph 10,
            // U+0043 has glyph 12.
            if (c >= *start && c <= *end)
                return *first + (c - *start);
        }
        return 0;
    }
    if (format != 4 || c > 0xFFFF)
        return 0;
    // The field holds twice the number of segments. Four arrays of 16-bit values follow, with 2
    // unused bytes after the first: for 2 segments they start at bytes 14, 20, 24 and 28 of the
    // subtable.
    const std::uint32_t segments = b.u16(at + 6).value_or(0) / 2;
    const std::size_t ends = at + 14;
    const std::size_t starts = ends + 2 * segments + 2;
    const std::size_t deltas = starts + 2 * segments;
    const std::size_t ranges = deltas + 2 * segments;
    for (std::size_t s = 0; s < segments; ++s) {
        const auto end = b.u16(ends + 2 * s), start = b.u16(starts + 2 * s);
        const auto delta = b.u16(deltas + 2 * s), range = b.u16(ranges + 2 * s);
        if (!end || !start || !delta || !range)
            return 0;
        // Segments are in order of their end, so the first that ends at or after c is the only one
        // that can hold it; if it starts after c, c lies in a gap.
        if (c > *end)
            continue;
        if (c < *start)
            return 0;
        // The sum wraps at 16 bits, which lets a delta be negative: 0x41 + 0xFFC9 gives glyph 10.
        if (*range == 0)
            return (c + *delta) & 0xFFFF;
        // The range is a distance in bytes from its own place in the array. Glyph 0 means none, so
        // the delta must not be added to it.
        const std::optional<std::uint32_t> glyph = b.u16(ranges + 2 * s + *range + 2 * (c - *start));
        return glyph && *glyph ? (*glyph + *delta) & 0xFFFF : 0;
    }
    return 0;
}

} // namespace

bool half_em_advances(std::vector<std::uint8_t>& font, std::string* error)
{
    // A view of font, not a copy: the checksums below see the bytes put16 and put32 have written,
    // and font must not change size meanwhile.
    Bytes b(font);
    const std::optional<Table> head = find_table(b, "head"), hhea = find_table(b, "hhea"), hmtx = find_table(b, "hmtx");
    const std::optional<std::uint32_t> upem = head ? b.u16(head->offset + 18) : std::nullopt;
    const std::optional<std::uint32_t> metrics = hhea ? b.u16(hhea->offset + 34) : std::nullopt;
    // Every read and write below relies on these lengths, and the division on a nonzero em.
    // Nothing has been written yet, so a refused font is unchanged.
    if (!head || !hhea || !hmtx || !upem || *upem < 2 || !metrics || head->length < 54 || hhea->length < 36 ||
        hmtx->length < 4 * static_cast<std::size_t>(*metrics)) {
        *error = "fonttosfnt wrote no OpenType font with the metrics this tool reads";
        return false;
    }
    std::uint32_t widest = 0;
    for (std::size_t g = 0; g < *metrics; ++g) {
        const std::size_t at = hmtx->offset + 4 * g;
        // Rounds to the nearest half em: with an em of 1024, an advance of 500 gives 1 half, so
        // 512, and 1030 gives 2, so 1024. Below a quarter em it gives 0.
        const std::uint32_t halves = (2 * *b.u16(at) + *upem / 2) / *upem;
        // The field has 16 bits: an em of 50000 and an advance of 65535 give 3 halves, 75000,
        // which is cut to 65535.
        const std::uint32_t advance = std::min<std::uint32_t>(halves * *upem / 2, 0xFFFF);
        put16(font, at, advance);
        widest = std::max(widest, advance);
    }
    put16(font, hhea->offset + 10, widest);
    // The tables' checksums come before the font's own, since the directory that holds them is
    // part of that sum.
    for (const Table& t : {*hhea, *hmtx})
        put32(font, t.record + 4, b.checksum(t.offset, t.length));
    // The whole font sums to 0xB1B0AFBA, its adjustment counted as 0 first.
    put32(font, head->offset + 8, 0);
    put32(font, head->offset + 8, 0xB1B0AFBAu - b.checksum(0, b.size()));
    return true;
}

std::vector<char32_t> unmapped_characters(const std::vector<std::uint8_t>& font, const std::vector<char32_t>& wanted)
{
    const Bytes b(font);
    const std::optional<Table> cmap = find_table(b, "cmap");
    // The best Unicode subtable: full Unicode (3,10) over the BMP (3,1, 0,*).
    std::optional<std::size_t> best;
    // Only a higher rank replaces the choice, so the first of equals stays, and subtables of rank
    // 0 are not used.
    int rank = 0;
    const std::uint32_t count = cmap ? b.u16(cmap->offset + 2).value_or(0) : 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t record = cmap->offset + 4 + 8 * i;
        const auto platform = b.u16(record), encoding = b.u16(record + 2), offset = b.u32(record + 4);
        if (!platform || !encoding || !offset)
            break;
        const int r = *platform == 3 && *encoding == 10  ? 3
                      : *platform == 3 && *encoding == 1 ? 2
                      : *platform == 0                   ? 1
                                                         : 0;
        if (r > rank) {
            rank = r;
            // The offset counts from the start of the cmap, not of the font.
            best = cmap->offset + *offset;
        }
    }
    std::vector<char32_t> out;
    // Without a usable subtable every wanted character is returned; otherwise those with glyph 0
    // are, in the order given.
    for (const char32_t c : wanted)
        if (!best || lookup(b, *best, c) == 0)
            out.push_back(c);
    return out;
}

} // namespace fontexport
