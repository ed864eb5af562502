#pragma once

// What the export tests hold a BDF or OTB font against: the glyph that
// FreeType renders for a character, and the record of a font file, both as
// rows of '#' and '.', and the character each record's code stands for,
// worked out here with iconv and a table of the PC's symbols (and, for the
// files of our own, with the Big5-UAO mapping file).

#include <ft2build.h>
#include FT_FREETYPE_H
#include <iconv.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/fontfixture.hpp"
#include "tests/support/screenmodel.hpp"
#include "tests/support/tempdir.hpp"

namespace exporttest {

using Picture = std::vector<std::string>; // one string a row, '#' ink, '.' none

// Record `record` of a font file's bytes as a picture; bytes past the end
// of the file are blank.
inline Picture recordpicture(const testsupport::FontFileInfo& f, const std::string& file, int record)
{
    Picture p;
    const int rowbytes = f.width / 8;
    for (int y = 0; y < f.height; ++y) {
        std::string row;
        for (int x = 0; x < f.width; ++x) {
            const std::size_t at = static_cast<std::size_t>(record * f.record_bytes() + y * rowbytes + x / 8);
            const unsigned byte = at < file.size() ? static_cast<unsigned char>(file[at]) : 0u;
            row += (byte >> (7 - x % 8)) & 1 ? '#' : '.';
        }
        p.push_back(row);
    }
    return p;
}

inline bool blank(const Picture& p)
{
    for (const std::string& row : p)
        if (row.find('#') != std::string::npos)
            return false;
    return true;
}

// A font opened by FreeType, at one of its strikes.
class FreeTypeFont {
public:
    explicit FreeTypeFont(const std::string& path)
    {
        if (FT_Init_FreeType(&library_) == 0)
            error_ = FT_New_Face(library_, path.c_str(), 0, &face_);
    }
    ~FreeTypeFont()
    {
        if (face_)
            FT_Done_Face(face_);
        if (library_)
            FT_Done_FreeType(library_);
    }
    FreeTypeFont(const FreeTypeFont&) = delete;
    FreeTypeFont& operator=(const FreeTypeFont&) = delete;

    bool loaded() const { return library_ && face_ && error_ == 0; }
    FT_Face face() const { return face_; }
    bool usesize(int pixels) { return FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixels)) == 0; }
    bool has(char32_t c) const { return FT_Get_Char_Index(face_, c) != 0; }

    // The glyph of c in a width x height cell whose top row lies `ascent`
    // rows above the baseline and whose left column is the pen's; nullopt
    // when the font has no glyph for c. Ink that falls outside the cell is
    // written as '!' in an extra row, so that it cannot pass unseen.
    std::optional<Picture> render(char32_t c, int width, int height, int ascent)
    {
        const FT_UInt index = FT_Get_Char_Index(face_, c);
        if (index == 0 || FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
            return std::nullopt;
        const FT_GlyphSlot slot = face_->glyph;
        Picture p(static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width), '.'));
        bool outside = false;
        const FT_Bitmap& b = slot->bitmap;
        for (unsigned y = 0; y < b.rows; ++y)
            for (unsigned x = 0; x < b.width; ++x) {
                const unsigned char* row = b.buffer + static_cast<long>(y) * b.pitch;
                const bool ink = b.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x / 8] >> (7 - x % 8)) & 1 : row[x] > 127;
                if (!ink)
                    continue;
                const int cx = slot->bitmap_left + static_cast<int>(x);
                const int cy = ascent - slot->bitmap_top + static_cast<int>(y);
                if (cx < 0 || cy < 0 || cx >= width || cy >= height)
                    outside = true;
                else
                    p[static_cast<std::size_t>(cy)][static_cast<std::size_t>(cx)] = '#';
            }
        if (outside)
            p.push_back("!");
        return p;
    }
    // The pen's advance of the glyph last rendered, in pixels.
    int advance() const { return static_cast<int>(face_->glyph->advance.x >> 6); }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    FT_Error error_ = 1;
};

// The one character that bytes stand for in an iconv encoding, or 0.
inline char32_t iconvchar(const char* encoding, const std::string& bytes)
{
    const iconv_t cd = iconv_open("UTF-32LE", encoding);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return 0;
    std::string in = bytes;
    unsigned char out[16];
    char* inp = in.data();
    char* outp = reinterpret_cast<char*>(out);
    std::size_t inleft = in.size(), outleft = sizeof out;
    const bool ok = iconv(cd, &inp, &inleft, &outp, &outleft) != static_cast<std::size_t>(-1) && inleft == 0 &&
                    iconv(cd, nullptr, nullptr, &outp, &outleft) != static_cast<std::size_t>(-1) &&
                    sizeof out - outleft == 4;
    iconv_close(cd);
    return ok ? static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | static_cast<std::uint32_t>(out[3]) << 24)
              : 0;
}

// The character of a single-byte record: the PC's screen symbols for the
// control codes, ASCII, code page 437 above.
inline char32_t bytechar(int byte)
{
    static constexpr std::array<char32_t, 32> controls{
        0,      0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
        0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
        0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
    if (byte < 0x20)
        return controls[static_cast<std::size_t>(byte)];
    if (byte == 0x7F)
        return 0x2302;
    if (byte < 0x80)
        return static_cast<char32_t>(byte);
    return iconvchar("IBM437", std::string(1, static_cast<char>(byte)));
}

// The two files of our own for the Big5-UAO codes the eight lack.
inline const testsupport::FontFileInfo uao24{"big5vga-uao.24", 24, 24, 24, 5915};
inline const testsupport::FontFileInfo uao15{"big5vga-uao.15", 15, 16, 15, 5915};

// The Big5-UAO mapping file's character of every code, read from the file.
inline const std::map<int, char32_t>& uaochars()
{
    static const std::map<int, char32_t> chars = [] {
        std::map<int, char32_t> m;
        std::ifstream in(std::string(BIG5VGA_UAO_DIR) + "/uao250-b2u.txt");
        std::string line;
        while (std::getline(in, line)) {
            unsigned code = 0, c = 0;
            if (!line.empty() && line[0] != '#' && std::sscanf(line.c_str(), "0x%x 0x%x", &code, &c) == 2)
                m[static_cast<int>(code)] = c;
        }
        return m;
    }();
    return chars;
}

// The record of a code in the files of our own: the codes the eight lack
// (leads 81-A0, A3C0-A3FE, C8D4-C8FE, leads FA-FE) in Big5 order; -1 for
// any other.
inline int uaorecord(int lead, int trail)
{
    const bool is_trail = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE);
    if (!is_trail)
        return -1;
    const int place = trail <= 0x7E ? trail - 0x40 : trail - 0xA1 + 63;
    if (lead >= 0x81 && lead <= 0xA0)
        return (lead - 0x81) * 157 + place;
    if (lead == 0xA3 && trail >= 0xC0)
        return 32 * 157 + trail - 0xC0;
    if (lead == 0xC8 && trail >= 0xD4)
        return 32 * 157 + 63 + trail - 0xD4;
    if (lead >= 0xFA && lead <= 0xFE)
        return 32 * 157 + 63 + 43 + (lead - 0xFA) * 157 + place;
    return -1;
}

// One record of a set, its code and the character that code stands for.
struct RecordEntry {
    const testsupport::FontFileInfo* file;
    int record;
    bool wide;
    int code;        // Big5 code, or the byte
    char32_t character; // 0: none
};

// Every record of the set of `dots`, single-byte ones first by byte, then
// the double-byte ones by Big5 code: the order in which the exporter takes
// them. The double-byte codes come from the test's own table of the files'
// code ranges; SPCFSUPP's characters from Hong Kong's Big5 where it has
// one, else from plain Big5 (its private-use codes).
inline std::vector<RecordEntry> recordentries(int dots)
{
    std::vector<RecordEntry> out;
    const std::string suffix = "." + std::to_string(dots);
    const testsupport::FontFileInfo& ascii = testsupport::font_file("ASCFONT" + suffix);
    for (int b = 0; b < 256; ++b)
        out.push_back({&ascii, b, false, b, bytechar(b)});
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const std::optional<testsupport::RecordPlace> place = testsupport::big5record(lead, trail);
            if (!place) {
                // The Big5-UAO mapping's character, in the file of our own.
                if (const int record = uaorecord(lead, trail); record >= 0) {
                    const auto found = uaochars().find(lead << 8 | trail);
                    out.push_back({dots == 24 ? &uao24 : &uao15, record, true, lead << 8 | trail,
                                   found == uaochars().end() ? 0 : found->second});
                }
                continue;
            }
            const std::string stem = place->stem;
            const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
            char32_t c = stem == "SPCFSUPP" ? iconvchar("BIG5-HKSCS", bytes) : 0;
            if (c == 0)
                c = iconvchar("BIG5", bytes);
            out.push_back({&testsupport::font_file(stem + suffix), place->record, true, lead << 8 | trail, c});
        }
    return out;
}

// A directory of font files as a test writes them: the bytes of each file
// by its proper name, and the name it has on disk.
struct FontDir {
    std::filesystem::path dir;
    std::map<std::string, std::string> bytes; // by proper name, as written

    void write(const testsupport::FontFileInfo& f, const std::string& diskname, const std::string& content)
    {
        bytes[f.name] = content;
        testsupport::write_file(dir / diskname, content);
    }
};

inline bool isspacechar(char32_t c) { return c == 0x20 || c == 0xA0 || c == 0x3000; }

// What the BDF font of a set should hold: for each character, the record
// that wins it (single-byte records first, then double-byte ones by Big5
// code; a blank record only for a space character), and the counts of the
// records left out.
struct Expected {
    struct Entry {
        const testsupport::FontFileInfo* file;
        Picture picture;
    };
    std::map<char32_t, Entry> glyphs;
    std::set<char32_t> absent; // characters of records left out that no record won
    int blank = 0, unmapped = 0, duplicate = 0;
};

inline Expected expect(int dots, const FontDir& fonts)
{
    Expected e;
    std::set<char32_t> lost;
    for (const RecordEntry& r : recordentries(dots)) {
        // The file of our own counts only where the directory has it.
        if (!fonts.bytes.count(r.file->name) && std::string(r.file->name).rfind("big5vga-uao", 0) == 0)
            continue;
        Picture p = recordpicture(*r.file, fonts.bytes.at(r.file->name), r.record);
        if (blank(p) && !isspacechar(r.character)) {
            ++e.blank;
            if (r.character)
                lost.insert(r.character);
        } else if (r.character == 0) {
            ++e.unmapped;
        } else if (e.glyphs.count(r.character)) {
            ++e.duplicate;
        } else {
            e.glyphs.emplace(r.character, Expected::Entry{r.file, std::move(p)});
        }
    }
    for (char32_t c : lost)
        if (!e.glyphs.count(c))
            e.absent.insert(c);
    return e;
}

inline std::string show(const Picture& p)
{
    std::string s;
    for (const std::string& row : p)
        s += row + "\n";
    return s;
}

// Every expected glyph (every `stride`th of them) is the one FreeType
// renders from the font at the set's line height, with the advance of its
// cell; no left-out character has a glyph. The cells' top row is `ascent`
// rows above the baseline; by default the font's own ascent, which with
// its descent must then make the line.
inline void checkfont(const std::string& path, int dots, const Expected& e, std::size_t stride = 1,
                      std::optional<int> ascent = std::nullopt)
{
    FreeTypeFont font(path);
    ASSERT_TRUE(font.loaded()) << path;
    const int line = dots == 24 ? 24 : 16;
    ASSERT_TRUE(font.usesize(line)) << path;
    if (!ascent) {
        const FT_Size_Metrics& m = font.face()->size->metrics;
        EXPECT_EQ((m.ascender - m.descender) >> 6, line) << "ascent and descent make the line";
        ascent = static_cast<int>(m.ascender >> 6);
    }
    int wrong = 0;
    std::size_t n = 0;
    for (const auto& [c, entry] : e.glyphs) {
        if (n++ % stride != 0)
            continue;
        const std::optional<Picture> got = font.render(c, entry.file->width, entry.file->height, *ascent);
        if (!got) {
            ADD_FAILURE() << "no glyph for U+" << std::hex << static_cast<unsigned>(c) << " of " << entry.file->name;
        } else if (*got != entry.picture) {
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << " of " << entry.file->name
                          << "\nexpected:\n" << show(entry.picture) << "FreeType:\n" << show(*got);
        } else {
            const bool single = std::string(entry.file->name).rfind("ASCFONT", 0) == 0;
            EXPECT_EQ(font.advance(), dots == 24 ? (single ? 12 : 24) : (single ? 8 : 16))
                << "advance of U+" << std::hex << static_cast<unsigned>(c);
            continue;
        }
        if (++wrong > 5)
            FAIL() << "more glyphs differ";
    }
    for (char32_t c : e.absent)
        EXPECT_FALSE(font.has(c)) << "U+" << std::hex << static_cast<unsigned>(c) << " was left out";
}

// The counts that the line of a written file gives.
struct Counts {
    int glyphs = -1, blank = -1, unmapped = -1, duplicate = -1;
};

inline Counts countsof(const std::string& err, const std::string& path)
{
    const std::regex re(std::regex_replace(path, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                        R"(: (\d+) glyphs; left out (\d+) blank, (\d+) unmapped, (\d+) duplicate\n)");
    std::smatch m;
    Counts c;
    if (std::regex_search(err, m, re)) {
        c.glyphs = std::stoi(m[1]);
        c.blank = std::stoi(m[2]);
        c.unmapped = std::stoi(m[3]);
        c.duplicate = std::stoi(m[4]);
    }
    return c;
}

inline void checkcounts(const std::string& err, const std::string& path, const Expected& e)
{
    const Counts c = countsof(err, path);
    EXPECT_EQ(c.glyphs, static_cast<int>(e.glyphs.size())) << err;
    EXPECT_EQ(c.blank, e.blank) << err;
    EXPECT_EQ(c.unmapped, e.unmapped) << err;
    EXPECT_EQ(c.duplicate, e.duplicate) << err;
}

} // namespace exporttest
