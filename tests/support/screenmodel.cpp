/*
 * Predicts a screen from font file bytes, as a reference that tests can compare a drawn screen
 * with. A FontDrive fills the font files from a generator and keeps the same bytes in memory.
 * paint_line looks up each double-byte glyph with big5record, takes a single-byte one straight
 * from its character code, and passes the record to paint_record, which cuts it into 8-pixel
 * columns for paint_strip. Every lookup by file name relies on files_ and font_files sharing one
 * order.
 */
#include "tests/support/screenmodel.hpp"

#include <array>

#include "tests/support/tempdir.hpp"

namespace testsupport {

namespace {

// splitmix64: a well-mixed 64-bit value for every input.
std::uint64_t mix(std::uint64_t v)
{
    v += 0x9E3779B97F4A7C15ull;
    v = (v ^ (v >> 30)) * 0xBF58476D1CE4E5B9ull;
    v = (v ^ (v >> 27)) * 0x94D049BB133111EBull;
    return v ^ (v >> 31);
}

// The file index starts at bit 48, the record at bit 20 and the offset at bit 0, so inputs stay
// distinct while offsets are below 2^20 and records below 2^28. file must be an element of
// font_files itself, not a copy, because its index is a pointer difference.
std::uint64_t hashbyte(std::uint64_t seed, const FontFileInfo& file, int record, int offset)
{
    const auto fileid = static_cast<std::uint64_t>(&file - font_files.data());
    return mix(seed ^ mix(fileid << 48 ^ static_cast<std::uint64_t>(record) << 20 ^
                          static_cast<std::uint64_t>(offset)));
}

std::size_t file_position(const char* name) { return static_cast<std::size_t>(&font_file(name) - font_files.data()); }

// This gives 63 + 94 = 157 trail bytes for each full lead byte.
bool trail_has_column(int trail) { return (trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE); }

} // namespace

// The order of the ranges sets the record numbers, so it must match the files. In STDFONT the
// first range holds 34 full leads (A4 to C5) and 63 codes of C6, 34 * 157 + 63 = 5401, so 0xC940
// is record 5401.
const std::vector<FileCodes> file_codes = {
    {"SPCFONT", {{0xA140, 0xA3BF}}},
    {"STDFONT", {{0xA440, 0xC67E}, {0xC940, 0xF9FE}}},
    {"SPCFSUPP", {{0xC6A1, 0xC6FE}, {0xC740, 0xC7FE}, {0xC840, 0xC8D3}}},
};

std::vector<unsigned> record_codes(const FileCodes& file)
{
    std::vector<unsigned> codes;
    for (const CodeRange& range : file.ranges)
        for (int c = range.first; c <= range.last; ++c)
            if (trail_has_column(c & 0xFF))
                codes.push_back(static_cast<unsigned>(c));
    return codes;
}

RecordBytes random_record_bytes(std::uint64_t seed)
{
    return [seed](const FontFileInfo& file, int record, int offset) {
        return static_cast<std::uint8_t>(hashbyte(seed, file, record, offset));
    };
}

RecordBytes sparse_record_bytes(std::uint64_t seed)
{
    return [seed](const FontFileInfo& file, int record, int offset) {
        const std::uint64_t h = hashbyte(seed, file, record, offset);
        // A bit survives only if it is set in all four low bytes of the hash, hence 1/2 to the
        // fourth power, 1/16.
        return static_cast<std::uint8_t>(h & h >> 8 & h >> 16 & h >> 24);
    };
}

RecordBytes solid_record_bytes()
{
    return [](const FontFileInfo&, int, int) { return std::uint8_t{0xFF}; };
}

FontDrive::FontDrive(const std::filesystem::path& root, const RecordBytes& bytes) : root_(root)
{
    for (const FontFileInfo& file : font_files) {
        files_.push_back(font_file_bytes(file, bytes));
        write_file(root_ / "et3" / file.name, files_.back());
    }
}

const std::string& FontDrive::bytes(const char* name) const { return files_[file_position(name)]; }

// Only shortens: a length at or past the present size leaves the bytes alone. The file on disk is
// rewritten either way, so disk and memory agree afterwards.
void FontDrive::truncate(const char* name, std::size_t length)
{
    std::string& data = files_[file_position(name)];
    if (length < data.size())
        data.resize(length);
    write_file(root_ / "et3" / name, data);
}

std::optional<RecordPlace> big5record(int lead, int trail)
{
    // Built on the first call and indexed by the whole 16-bit code. For example 0xA4A4 gets
    // STDFONT record 66: the 63 trails 40 to 7E and then A1, A2 and A3 come before it.
    static const std::vector<std::optional<RecordPlace>> places = [] {
        std::vector<std::optional<RecordPlace>> table(0x10000);
        for (const FileCodes& file : file_codes) {
            int record = 0;
            for (const unsigned code : record_codes(file))
                table[code] = RecordPlace{file.stem, record++};
        }
        return table;
    }();
    // Without this check a byte outside 0 to FF would index past the table or land on another
    // code's entry.
    if (lead < 0 || lead > 0xFF || trail < 0 || trail > 0xFF)
        return std::nullopt;
    return places[static_cast<std::size_t>(lead << 8 | trail)];
}

void paint_strip(platform::Framebuffer& screen, const std::uint8_t* strip, int rows, int x, int y, unsigned colour)
{
    if (rows < 3 || rows > 47 || x < 0 || y < 0 || y >= platform::screen_height || x + 7 >= platform::screen_width)
        return;
    for (int r = 0; r < rows && y + r < platform::screen_height; ++r)
        for (int b = 0; b < 8; ++b)
            if (strip[r] & (0x80u >> b))
                screen.at(x + b, y + r) = static_cast<std::uint8_t>(colour & 15);
}

void paint_record(platform::Framebuffer& screen, const FontFileInfo& file, const std::string& filebytes, int record,
                  int x, int y, std::uint8_t colour)
{
    const int rowbytes = file.width / 8;
    const auto start = static_cast<std::size_t>(record) * static_cast<std::size_t>(file.record_bytes());
    for (int strip = 0; strip < rowbytes; ++strip) {
        // paint_strip takes at most 47 rows, and file.height must not exceed that or the loop
        // below writes past the array.
        std::array<std::uint8_t, 47> column{};
        for (int r = 0; r < file.height; ++r) {
            // A record is stored row by row, while a strip runs down. With 3 bytes a row, row 2 of
            // strip 1 is byte 2 * 3 + 1 = 7 of the record.
            const std::size_t at = start + static_cast<std::size_t>(r * rowbytes + strip);
            column[static_cast<std::size_t>(r)] = at < filebytes.size() ? static_cast<std::uint8_t>(filebytes[at]) : 0;
        }
        // The cast wraps as 16-bit arithmetic does: x = 32760 puts strip 1 at -32768, which
        // paint_strip leaves out.
        paint_strip(screen, column.data(), file.height, static_cast<std::int16_t>(x + 8 * strip), y, colour);
    }
}

std::vector<Glyph> big5sample_glyphs(int dots, int x)
{
    const int narrowstep = dots == 24 ? 13 : 9;
    const int widestep = 2 * narrowstep;
    std::vector<Glyph> glyphs;
    for (std::size_t i = 0; i < 5; ++i)
        glyphs.push_back(narrow(static_cast<unsigned char>(big5sample[i]), x + narrowstep * static_cast<int>(i)));
    // In the 24-dot set with x = 0 the single-byte glyphs start at 0, 13, 26, 39 and 52, and the
    // double-byte ones at 65, 91 and so on. The casts keep bytes above 7F positive, as big5record
    // requires.
    for (std::size_t i = 0; i < 14; ++i)
        glyphs.push_back(wide(static_cast<unsigned char>(big5sample[5 + 2 * i]),
                              static_cast<unsigned char>(big5sample[6 + 2 * i]),
                              x + 5 * narrowstep + widestep * static_cast<int>(i)));
    return glyphs;
}

void paint_line(platform::Framebuffer& screen, const FontDrive& fonts, int dots, const std::vector<Glyph>& glyphs,
                int y, std::uint8_t colour)
{
    const std::string suffix = dots == 24 ? ".24" : ".15";
    for (const Glyph& g : glyphs) {
        if (!g.wide) {
            const std::string name = "ASCFONT" + suffix;
            paint_record(screen, font_file(name.c_str()), fonts.bytes(name.c_str()), g.lead, g.left, y, colour);
            continue;
        }
        const std::optional<RecordPlace> place = big5record(g.lead, g.trail);
        if (!place)
            continue;
        const std::string name = place->stem + suffix;
        paint_record(screen, font_file(name.c_str()), fonts.bytes(name.c_str()), place->record, g.left, y, colour);
    }
}

} // namespace testsupport
