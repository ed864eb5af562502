/*
 * Turns a built font set into a printed report: a table with one row per file, a legend, notes and
 * a closing line on baselines. One pass over each file's records does the counting, and code_name
 * and listed turn the codes worth naming into short lists. Table rows go to out and remarks to
 * notes in the same pass; notes joins out only after the legend, which keeps the table in one
 * piece.
 */
#include "tools/mkfont/summary.hpp"

#include <cstdarg>
#include <cstdio>

namespace mkfont {
namespace {

// printf into a line; the compiler checks each call's arguments against f.
[[gnu::format(printf, 1, 2)]] std::string format(const char* f, ...)
{
    char line[256];
    std::va_list args;
    va_start(args, f);
    // A result longer than 255 characters is cut there without an error. The legend in summary is
    // longer than that and is appended without format.
    std::vsnprintf(line, sizeof line, f, args);
    va_end(args);
    return line;
}

std::string code_name(const FontFile& file, const Record& r)
{
    // A character of 0 adds nothing: code A1C3 then gives "A1C3", and with character FFE3 it gives
    // "A1C3 U+FFE3".
    std::string s = file.wide ? format("%04X", r.code) : format("%02X", r.code);
    if (r.character)
        s += format(" U+%04X", static_cast<unsigned>(r.character));
    return s;
}

// "  what A1C3 U+FFE3, ... and 4 more", or nothing for no codes.
std::string listed(const std::string& what, const std::vector<std::string>& codes)
{
    if (codes.empty())
        return "";
    std::string line = "  " + what;
    for (std::size_t i = 0; i < codes.size() && i < 6; ++i)
        line += (i ? ", " : " ") + codes[i];
    if (codes.size() > 6)
        line += format(" and %zu more", codes.size() - 6);
    return line + "\n";
}

} // namespace

std::string summary(const FontSet& set, const std::vector<std::string>& fonts)
{
    std::string out = format("%-14s %7s %7s %7s %7s %9s %7s %7s\n", "file", "records", "glyphs", "drawn", "blank",
                             "no char", "no glyph", "cut");
    std::string notes;
    int from_outline = 0;
    std::vector<const FontFile*> all;
    for (const FontFile& file : set.files)
        all.push_back(&file);
    for (const FontFile& file : set.uao)
        all.push_back(&file);
    for (const FontFile* each : all) {
        const FontFile& file = *each;
        // A hyphen in the name is the whole test, so big5vga-uao.24 gets the glyphs-by-font line
        // and a name without one does not; renaming a file can change the report.
        const bool ours = file.name.find('-') != std::string::npos;
        int glyphs = 0, drawn = 0, no_char = 0, no_font = 0, cut = 0, private_use = 0;
        std::vector<int> drew(fonts.size(), 0);
        std::vector<std::string> missing, cuts;
        for (const Record& r : file.records) {
            switch (r.outcome) {
            case Outcome::glyph:
                ++glyphs;
                // The cast makes a negative source a huge number, so this one test guards both
                // ends of drew. A glyph whose source is out of range still counts in glyphs.
                if (static_cast<std::size_t>(r.source) < drew.size())
                    ++drew[static_cast<std::size_t>(r.source)];
                break;
            case Outcome::private_use:
                // Private use records count as no char too, so they are part of that column and of
                // blank.
                ++no_char;
                ++private_use;
                break;
            case Outcome::drawn: ++glyphs; ++drawn; break;
            case Outcome::no_char: ++no_char; break;
            case Outcome::no_font:
                ++no_font;
                missing.push_back(code_name(file, r));
                break;
            }
            if (r.cut) {
                ++cut;
                cuts.push_back(code_name(file, r));
            }
            // Unlike the counters above, from_outline runs on across the files, for the closing
            // line.
            if (file.wide && file.dots == 15 && r.outcome == Outcome::glyph && r.outline)
                ++from_outline;
        }
        // Blank is a sum: 5 no char and 2 no glyph give 7. The field widths must match those of
        // the header line, or the columns drift apart.
        out += format("%-14s %7zu %7d %7d %7d %9d %7d %7d\n", file.name.c_str(), file.records.size(), glyphs, drawn,
                      no_char + no_font, no_char, no_font, cut);
        if (ours) {
            std::string line = "  " + file.name + ", glyphs by font:";
            for (std::size_t s = 0; s < fonts.size(); ++s)
                line += format("%s %s %d", s ? "," : "", fonts[s].c_str(), drew[s]);
            notes += line + format("; %d in the Private Use Area left blank (drawn as boxes)\n", private_use);
        }
        notes += listed(file.name + ", no glyph in the font:", missing);
        notes += listed(file.name + ", cut to fit:", cuts);
    }
    out += "glyphs: records that hold a glyph; drawn: of them, box drawing, blocks and triangles drawn\n"
           "by the tool; blank: records left empty, because no character is assigned to the code (no\n"
           "char) or the font has no glyph for its character (no glyph); cut: glyphs too large for the\n"
           "cell. big5vga-uao.24 and .15: the Big5-UAO codes the eight files lack, each glyph from\n"
           "the first font that has its character.\n";
    out += notes;
    out += format("Double-byte baseline: %d rows of 24 above it, %d of 15; %d 15-dot glyphs not in the\n"
                  "font's 15-pixel strike were drawn from the outline.\n",
                  set.baseline24, set.baseline15, from_outline);
    return out;
}

} // namespace mkfont
