/*
 * Turns the glyph records of a font set into the text of a BDF font. collect_glyphs picks one
 * record for each Unicode character and counts those it leaves out; bdf_text then writes the
 * header, the properties and one bitmap block per glyph. Both take their measures from the set's
 * dots, and advance supplies the widths for the average and for each glyph. family_name prepares a
 * name that can stand in the header.
 */
#include "tools/export/bdf.hpp"

#include <algorithm>
#include <concepts>
#include <cstdio>
#include <map>
#include <tuple>

namespace fontexport {

SetMetrics set_metrics(int dots)
{
    // Any size other than 24 gets the 16-pixel metrics. In both rows ascent and descent add up to
    // the pixel size.
    if (dots == 24)
        return {24, 19, 5, -5};
    return {16, 12, 4, -3};
}

int advance(const FontFileLayout& file)
{
    // The advance can differ from the bitmap width: BBX in bdf_text keeps file.width, while DWIDTH
    // uses this value.
    return file.kind == FontKind::singlebyte && file.dots == 24 ? 12 : file.width;
}

SetGlyphs collect_glyphs(const SourceSet& set, UnicodeMap& map, bool double_byte_first)
{
    SetGlyphs out;
    out.dots = set.dots;
    // Every record with its code, in the order of taking: one kind first
    // (single-byte unless double_byte_first), then the other, each by code.
    struct Candidate {
        bool wide;
        std::uint16_t code;
        char32_t character;
        const SourceFile* file;
        int record;
    };
    std::vector<Candidate> candidates;
    for (const SourceFile* each : set.all()) {
        const SourceFile& file = *each;
        const std::vector<RecordChar> chars = map.records(*file.layout);
        // The index into chars is also the record number in the file, so map.records has to keep
        // the order of the records.
        for (std::size_t r = 0; r < chars.size(); ++r)
            candidates.push_back(
                {file.layout->doublebyte(), chars[r].code, chars[r].character, &file, static_cast<int>(r)});
    }
    // The flag sorts before the code: with double_byte_first false, wide records are the later
    // ones. Being stable, the sort leaves equal codes of one kind in the order of set.all().
    std::stable_sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
        const bool a_later = a.wide != double_byte_first, b_later = b.wide != double_byte_first;
        return std::tie(a_later, a.code) < std::tie(b_later, b.code);
    });
    std::map<char32_t, Glyph> taken;
    for (const Candidate& c : candidates) {
        // These three characters are rightly blank, so an empty bitmap is kept for them.
        const bool space = c.character == U' ' || c.character == U'\u00A0' || c.character == U'\u3000';
        // Blank records are dropped before they can claim a character, so a later record with a
        // real bitmap can still supply it. A blank record without a character counts as blank, not
        // unmapped. Of the rest, the first in sorted order wins and emplace refuses the others.
        if (c.file->blank(c.record) && !space)
            ++out.blank;
        else if (c.character == 0)
            ++out.unmapped;
        else if (!taken.emplace(c.character, Glyph{c.character, c.file->layout, c.file->record(c.record)}).second)
            ++out.duplicate;
    }
    // The map hands the glyphs over in ascending order of code point.
    for (const auto& [character, glyph] : taken)
        out.glyphs.push_back(glyph);
    return out;
}

std::string family_name(const std::string& text)
{
    std::string name;
    for (const char c : text) {
        // A hyphen separates the fields of an X font name, ? and * are wildcards in it, and a
        // double quote would end the property string. Each such byte becomes a space, so
        // "-My*Font" ends up as "My Font" once trimmed.
        const bool plain = c >= 0x20 && c <= 0x7E && c != '-' && c != '?' && c != '*' && c != ',' && c != '"';
        name += plain ? c : ' ';
    }
    const std::size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos)
        return "big5vga";
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

namespace {

// A COMMENT line ends at a newline; any control character in a path is
// written as \xNN instead, so that a name cannot end the comment.
std::string comment_safe(const std::string& text)
{
    std::string out;
    char hex[8];
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // The backslash is escaped as well, so that a path really containing \x0A shows as \x5Cx0A
        // and differs from one with a newline.
        if (u < 0x20 || u == 0x7F || c == '\\') {
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

std::string text(const char* s) { return s; }
std::string text(const std::string& s) { return s; }
// A lone char would land here and print as its number, so pass characters as strings.
std::string text(std::integral auto n) { return std::to_string(n); }

// Appends one line of the parts given, strings and numbers, to out.
void line(std::string& out, const auto&... parts)
{
    (out += ... += text(parts));
    out += '\n';
}

std::string glyph_name(char32_t c)
{
    char name[16];
    // U+4E00 becomes uni4E00 and U+20000 becomes u20000.
    std::snprintf(name, sizeof name, c <= 0xFFFF ? "uni%04X" : "u%05X", static_cast<unsigned>(c));
    return name;
}

} // namespace

std::string bdf_text(const SetGlyphs& glyphs, const SourceSet& set, const std::string& family)
{
    const SetMetrics m = set_metrics(glyphs.dots);
    // The double-byte cell is the largest of the set.
    const FontFileLayout& wide = *set.files[0].layout;
    long advances = 0;
    for (const Glyph& g : glyphs.glyphs)
        advances += advance(*g.file);
    // In tenths of a pixel, rounded to nearest by adding half the count: advances 8, 8 and 16 give
    // (320 + 1) / 3 = 107. An empty set takes the wide cell's advance and avoids dividing by zero.
    const long average_width =
        glyphs.glyphs.empty() ? advance(wide) * 10
                              : (advances * 10 + static_cast<long>(glyphs.glyphs.size()) / 2) /
                                    static_cast<long>(glyphs.glyphs.size());
    // Decipoints at 75 dots an inch.
    const int point_size = (m.pixel_size * 720 + 37) / 75;
    std::string out;
    line(out, "STARTFONT 2.1");
    line(out, "COMMENT Written by big5vga-export from the font files");
    for (const SourceFile* file : set.all())
        line(out, "COMMENT ", comment_safe(file->path));
    // The family goes in unchanged, here and in the properties, so it needs to have the form
    // family_name returns. The properties repeat the fields of this name and must change together
    // with it.
    const std::string xlfd = "-big5vga-" + family + "-Medium-R-Normal--" + std::to_string(m.pixel_size) + "-" +
                             std::to_string(point_size) + "-75-75-C-" + std::to_string(average_width) + "-ISO10646-1";
    line(out, "FONT ", xlfd);
    line(out, "SIZE ", m.pixel_size, " 75 75");
    line(out, "FONTBOUNDINGBOX ", wide.width, " ", wide.height, " 0 ", m.y_offset);
    std::vector<std::string> properties{
        "FOUNDRY \"big5vga\"",
        "FAMILY_NAME \"" + family + "\"",
        "WEIGHT_NAME \"Medium\"",
        "SLANT \"R\"",
        "SETWIDTH_NAME \"Normal\"",
        "ADD_STYLE_NAME \"\"",
        "PIXEL_SIZE " + std::to_string(m.pixel_size),
        "POINT_SIZE " + std::to_string(point_size),
        "RESOLUTION_X 75",
        "RESOLUTION_Y 75",
        "SPACING \"C\"",
        "AVERAGE_WIDTH " + std::to_string(average_width),
        "CHARSET_REGISTRY \"ISO10646\"",
        "CHARSET_ENCODING \"1\"",
        "FONT_ASCENT " + std::to_string(m.ascent),
        "FONT_DESCENT " + std::to_string(m.descent),
        // The single-byte file's space is always a glyph (see collect_glyphs).
        "DEFAULT_CHAR 32",
    };
    line(out, "STARTPROPERTIES ", properties.size());
    for (const std::string& p : properties)
        line(out, p);
    line(out, "ENDPROPERTIES");
    line(out, "CHARS ", glyphs.glyphs.size());
    for (const Glyph& g : glyphs.glyphs) {
        const FontFileLayout& s = *g.file;
        // The width has to be a multiple of 8, or the last pixels of each row would be lost.
        const int row_bytes = s.width / 8;
        line(out, "STARTCHAR ", glyph_name(g.character));
        line(out, "ENCODING ", static_cast<std::uint32_t>(g.character));
        // SWIDTH is in thousandths of the font size: an advance of 12 at 24 pixels gives 500.
        line(out, "SWIDTH ", advance(s) * 1000 / m.pixel_size, " 0");
        line(out, "DWIDTH ", advance(s), " 0");
        line(out, "BBX ", s.width, " ", s.height, " 0 ", m.y_offset);
        line(out, "BITMAP");
        static constexpr char digits[] = "0123456789ABCDEF";
        for (int row = 0; row < s.height; ++row) {
            for (int k = 0; k < row_bytes; ++k) {
                // Records hold their rows from the top without gaps: at width 24 a row takes 3
                // bytes, so row 2 starts at byte 6. Each byte becomes two hex digits, high half
                // first.
                const std::uint8_t b = g.record[row * row_bytes + k];
                out += digits[b >> 4];
                out += digits[b & 15];
            }
            out += '\n';
        }
        line(out, "ENDCHAR");
    }
    line(out, "ENDFONT");
    return out;
}

} // namespace fontexport
