// big5vga-mkfont run as a user runs it, on the fonts installed from
// Debian's packages (scripts/setup installs them).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/fontfixture.hpp"
#include "tests/support/pngread.hpp"
#include "tests/support/program.hpp"
#include "tests/support/tempdir.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::font_file;
using testsupport::font_files;
using testsupport::FontFileInfo;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::TempDir;

RunResult mkfont(const std::vector<std::string>& args)
{
    RunOptions o;
    o.args = args;
    return testsupport::run_program(testsupport::program_path("big5vga-mkfont"), o);
}

std::set<std::string> names(const fs::path& dir)
{
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir))
        found.insert(entry.path().filename().string());
    return found;
}

// The eight files, and the two of our own for the Big5-UAO codes the eight
// lack, with their lengths: 5,915 records of 72 and of 30 bytes.
const std::set<std::string> eight{"STDFONT.24", "SPCFONT.24", "SPCFSUPP.24", "ASCFONT.24",
                                  "STDFONT.15", "SPCFONT.15", "SPCFSUPP.15", "ASCFONT.15"};
const std::map<std::string, std::uintmax_t> ours{{"big5vga-uao.24", 425880}, {"big5vga-uao.15", 177450}};
std::set<std::string> all_ten()
{
    std::set<std::string> ten = eight;
    for (const auto& [name, size] : ours)
        ten.insert(name);
    return ten;
}

// One glyph record read back as pixels.
class Glyph {
public:
    Glyph(const std::string& file, const FontFileInfo& info, int record)
        : width_(info.width), height_(info.height),
          bytes_(file.substr(static_cast<std::size_t>(record * info.record_bytes()),
                             static_cast<std::size_t>(info.record_bytes())))
    {
    }
    bool ink(int x, int y) const
    {
        const auto byte = static_cast<unsigned char>(bytes_[static_cast<std::size_t>(y * (width_ / 8) + x / 8)]);
        return (byte >> (7 - x % 8)) & 1;
    }
    std::string column(int x) const
    {
        std::string s;
        for (int y = 0; y < height_; ++y)
            s += ink(x, y) ? '#' : '.';
        return s;
    }
    int inked() const
    {
        int n = 0;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                n += ink(x, y);
        return n;
    }
    // Columns and rows that hold ink, and the longest vertical run.
    int inkwidth() const { return span(true); }
    int inkheight() const { return span(false); }
    int longestcolumn() const
    {
        int best = 0;
        for (int x = 0; x < width_; ++x) {
            int run = 0;
            for (int y = 0; y < height_; ++y) {
                run = ink(x, y) ? run + 1 : 0;
                best = std::max(best, run);
            }
        }
        return best;
    }

private:
    int span(bool columns) const
    {
        int first = -1, last = -1;
        const int outer = columns ? width_ : height_;
        for (int i = 0; i < outer; ++i) {
            bool any = false;
            for (int j = 0; j < (columns ? height_ : width_); ++j)
                any = any || (columns ? ink(i, j) : ink(j, i));
            if (any) {
                if (first < 0)
                    first = i;
                last = i;
            }
        }
        return first < 0 ? 0 : last - first + 1;
    }
    int width_, height_;
    std::string bytes_;
};

// The ten files and nothing else, each exactly as long as its records;
// a second run writes the same bytes, and replaces a symbolic link in its
// way instead of writing through it.
TEST(MkfontProgram, WritesTheTenFilesWholeAndTheSameBytesEveryTime)
{
    TempDir first, second, elsewhere;
    const RunResult r = mkfont({first.str()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(names(first.path()), all_ten());
    for (const auto& [name, size] : ours) {
        EXPECT_EQ(fs::file_size(first.path() / name), size) << name;
        EXPECT_NE(r.err.find(name), std::string::npos) << "the summary names " << name;
    }
    for (const FontFileInfo& f : font_files) {
        EXPECT_EQ(fs::file_size(first.path() / f.name), static_cast<std::uintmax_t>(f.records * f.record_bytes()))
            << f.name;
        EXPECT_NE(r.err.find(f.name), std::string::npos) << "the summary names " << f.name;
    }

    // A link among the outputs is followed: the file it names is written
    // and the link stays.
    const fs::path linked = elsewhere.path() / "linked";
    testsupport::write_file(linked, "old content");
    fs::create_symlink(linked, second.path() / "STDFONT.24");
    const RunResult again = mkfont({second.str()});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(fs::is_symlink(second.path() / "STDFONT.24"));
    EXPECT_TRUE(testsupport::read_file(linked) == testsupport::read_file(first.path() / "STDFONT.24"));
    EXPECT_EQ(names(second.path()), all_ten());
    EXPECT_EQ(names(elsewhere.path()), std::set<std::string>{"linked"}) << "no temporary file is left";
    for (const FontFileInfo& f : font_files)
        EXPECT_TRUE(testsupport::read_file(first.path() / f.name) == testsupport::read_file(second.path() / f.name))
            << f.name << " differs between two runs";
    for (const auto& [name, size] : ours)
        EXPECT_TRUE(testsupport::read_file(first.path() / name) == testsupport::read_file(second.path() / name))
            << name << " differs between two runs";
}

// The two files of our own: record n is the n-th code the eight files lack
// in Big5 order (leads 81-A0, then A3C0-A3FE, C8D4-C8FE, leads FA-FE); a
// code whose character the Big5-UAO mapping puts in the Private Use Area
// is blank, every other one holds a glyph, from UMing or the fallbacks the
// summary names with their counts.
TEST(MkfontProgram, TheTwoFilesOfOurOwnHoldEveryUaoCodeTheEightLack)
{
    std::set<unsigned> private_use;
    std::ifstream mapping(std::string(BIG5VGA_UAO_DIR) + "/uao250-b2u.txt");
    std::string line;
    while (std::getline(mapping, line)) {
        unsigned code = 0, character = 0;
        if (std::sscanf(line.c_str(), "0x%x 0x%x", &code, &character) == 2 && character >= 0xE000 &&
            character <= 0xF8FF)
            private_use.insert(code);
    }
    ASSERT_EQ(private_use.size(), 290u);
    std::vector<unsigned> codes;
    const auto trails = [&codes](unsigned lead) {
        for (unsigned t = 0x40; t <= 0xFE; ++t)
            if (t <= 0x7E || t >= 0xA1)
                codes.push_back(lead << 8 | t);
    };
    for (unsigned lead = 0x81; lead <= 0xA0; ++lead)
        trails(lead);
    for (unsigned c = 0xA3C0; c <= 0xA3FE; ++c)
        codes.push_back(c);
    for (unsigned c = 0xC8D4; c <= 0xC8FE; ++c)
        codes.push_back(c);
    for (unsigned lead = 0xFA; lead <= 0xFE; ++lead)
        trails(lead);
    ASSERT_EQ(codes.size(), 5915u);

    TempDir out;
    const RunResult r = mkfont({out.str()});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const FontFileInfo info : {FontFileInfo{"big5vga-uao.24", 24, 24, 24, 5915},
                                    FontFileInfo{"big5vga-uao.15", 15, 16, 15, 5915}}) {
        const std::string file = testsupport::read_file(out.path() / info.name);
        ASSERT_EQ(file.size(), static_cast<std::size_t>(info.records * info.record_bytes())) << info.name;
        int blank = 0;
        for (int n = 0; n < info.records; ++n) {
            const bool pua = private_use.count(codes[static_cast<std::size_t>(n)]) != 0;
            const int ink = Glyph(file, info, n).inked();
            blank += pua ? 1 : 0;
            if (pua)
                EXPECT_EQ(ink, 0) << info.name << std::hex << " " << codes[static_cast<std::size_t>(n)];
            else
                EXPECT_GT(ink, 0) << info.name << std::hex << " " << codes[static_cast<std::size_t>(n)];
        }
        EXPECT_EQ(blank, 275) << info.name;
        // 8140 丗, record 0: a wide character, most of the cell.
        EXPECT_GE(Glyph(file, info, 0).inkwidth(), info.width * 2 / 3) << info.name;
        const std::string counts = std::string(info.name) + ", glyphs by font: AR PL UMing TW ";
        EXPECT_NE(r.err.find(counts), std::string::npos) << r.err;
    }
    EXPECT_NE(r.err.find("Droid Sans Fallback 3"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("DejaVu Sans 1"), std::string::npos) << r.err;
}

// Records hold the glyphs of their codes: characters whose shapes tell
// them from their neighbours sit where big5index looks for them, in both
// sets; no assigned code of the double-byte files is blank; single-byte
// glyphs keep to the 12 columns of their advance; box-drawing lines meet
// across single-byte and double-byte cells. The preview sheet is a PNG.
TEST(MkfontProgram, RecordsHoldTheGlyphsOfTheirCodes)
{
    TempDir out, sheetdir;
    const fs::path sheet = sheetdir.path() / "sheet.png";
    const RunResult r = mkfont({"--sheet", sheet.string(), out.str()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::string> files;
    for (const FontFileInfo& f : font_files)
        files[f.name] = testsupport::read_file(out.path() / f.name);
    auto glyph = [&](const std::string& name, int record) { return Glyph(files[name], font_file(name), record); };

    for (const char* dots : {"24", "15"}) {
        SCOPED_TRACE(dots);
        const std::string set = dots;
        const int full = set == "24" ? 24 : 15;
        // A440 一, record 0: one flat stroke across the cell.
        const Glyph one = glyph("STDFONT." + set, 0);
        EXPECT_LE(one.inkheight(), 3);
        EXPECT_GE(one.inkwidth(), full * 2 / 3);
        // A4A4 中, record 66: a stroke down through the middle.
        const Glyph middle = glyph("STDFONT." + set, 66);
        EXPECT_GE(middle.longestcolumn(), full * 2 / 3);
        EXPECT_GE(middle.inkwidth(), full / 2);
        // A149 ！, record 9: a narrow upright mark.
        const Glyph bang = glyph("SPCFONT." + set, 9);
        EXPECT_LE(bang.inkwidth(), 5);
        EXPECT_GE(bang.inkheight(), full / 2);
        // F9FE ▓, the last record: the dark shade, three quarters ink.
        const Glyph shade = glyph("STDFONT." + set, 13093);
        EXPECT_NEAR(shade.inked() / double(font_file("STDFONT." + set).width * full), 0.75, 0.05);

        for (const char* stem : {"STDFONT.", "SPCFSUPP."})
            for (int rec = 0; rec < font_file(stem + set).records; ++rec)
                EXPECT_GT(glyph(stem + set, rec).inked(), 0) << stem << set << " record " << rec << " is blank";
        // SPCFONT: all but A140, the ideographic space.
        for (int rec = 1; rec < font_file("SPCFONT." + set).records; ++rec)
            EXPECT_GT(glyph("SPCFONT." + set, rec).inked(), 0) << "SPCFONT." << set << " record " << rec;

        // Single-byte: 'A' and the PC's smiley have ink; 00, 20 and FF are blank.
        const std::string ascii = "ASCFONT." + set;
        EXPECT_GT(glyph(ascii, 'A').inked(), 0);
        EXPECT_GT(glyph(ascii, 0x01).inked(), 0);
        for (int blank : {0x00, 0x20, 0xFF})
            EXPECT_EQ(glyph(ascii, blank).inked(), 0) << std::hex << blank;

        // ─ of Big5 (A277, SPCFONT record 212) and of code page 437 (C4):
        // the same rows at every edge, so they run on into each other.
        const Glyph bigline = glyph("SPCFONT." + set, 212);
        const Glyph smallline = glyph(ascii, 0xC4);
        const int ascwidth = set == "24" ? 12 : 8;
        EXPECT_NE(bigline.column(0).find('#'), std::string::npos);
        EXPECT_EQ(bigline.column(0), bigline.column(font_file("SPCFONT." + set).width - 1));
        EXPECT_EQ(smallline.column(0), bigline.column(0));
        EXPECT_EQ(smallline.column(ascwidth - 1), bigline.column(0));
    }
    for (int c = 0; c < 256; ++c)
        for (int x = 12; x < 16; ++x)
            EXPECT_EQ(glyph("ASCFONT.24", c).column(x).find('#'), std::string::npos)
                << "ASCFONT.24 " << std::hex << c << " has ink in column " << std::dec << x;

    const auto png = testsupport::read_png(sheet.string());
    ASSERT_TRUE(png.has_value());
    EXPECT_GT(png->width, 32 * 24);
    EXPECT_GT(png->height, (13094 + 408 + 365) / 32 * 24);
}

// The blocks, shades and triangles of both kinds of file, by their Big5
// codes and code page 437 bytes, fill their records to the edges they
// touch: what a painter that joins cells relies on. At 24 dots a
// single-byte glyph keeps to the 12 columns of its advance.
TEST(MkfontProgram, BlocksShadesAndTrianglesFillTheirRecords)
{
    TempDir out;
    const RunResult r = mkfont({"--quiet", out.str()});
    ASSERT_EQ(r.status, 0) << r.err;
    enum Form { full, lowerhalf, upperhalf, lefthalf, triangle, shade };
    struct Case {
        const char* what;
        const char* file; // without the set's ending
        int record;
        Form form;
        int detail; // a triangle's right angle (1 right, 2 lower); a shade's dots in 2x2
    };
    // SPCFONT record n is Big5 A140 + n, 157 codes a lead byte.
    const Case cases[] = {
        {"A269 █", "SPCFONT", 157 + 0x29, full, 0},
        {"A265 ▄", "SPCFONT", 157 + 0x25, lowerhalf, 0},
        {"A26D ▌", "SPCFONT", 157 + 0x2D, lefthalf, 0},
        {"A2A8 ◢", "SPCFONT", 157 + 63 + 7, triangle, 3},
        {"A2A9 ◣", "SPCFONT", 157 + 63 + 8, triangle, 2},
        {"A2AA ◥", "SPCFONT", 157 + 63 + 9, triangle, 1},
        {"A2AB ◤", "SPCFONT", 157 + 63 + 10, triangle, 0},
        {"F9FE ▓", "STDFONT", 13093, shade, 3},
        {"DB █", "ASCFONT", 0xDB, full, 0},
        {"DC ▄", "ASCFONT", 0xDC, lowerhalf, 0},
        {"DF ▀", "ASCFONT", 0xDF, upperhalf, 0},
        {"DD ▌", "ASCFONT", 0xDD, lefthalf, 0},
        {"B0 ░", "ASCFONT", 0xB0, shade, 1},
        {"B1 ▒", "ASCFONT", 0xB1, shade, 2},
        {"B2 ▓", "ASCFONT", 0xB2, shade, 3},
    };
    for (const char* set : {"24", "15"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at " + set + " dots");
            const std::string name = std::string(c.file) + "." + set;
            const FontFileInfo& info = font_file(name);
            const Glyph g(testsupport::read_file(out.path() / name), info, c.record);
            const int w = name == "ASCFONT.24" ? 12 : info.width;
            const int h = info.height;
            // The half of a 15-row cell is 8 rows: half of its 16-row line.
            const int half = h == 15 ? 8 : h / 2;
            const bool right = c.detail & 1, lower = c.detail & 2;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < info.width; ++x) {
                    bool want = false;
                    switch (c.form) {
                    case full: want = x < w; break;
                    case lowerhalf: want = x < w && y >= half; break;
                    case upperhalf: want = x < w && y < half; break;
                    case lefthalf: want = x < w / 2; break;
                    case triangle:
                        // The two sides of the right angle are whole, the
                        // corner across from it clear; the slope between
                        // is the unit test's.
                        if ((lower ? y == h - 1 : y == 0) || (right ? x == w - 1 : x == 0))
                            want = true;
                        else if (!((lower ? y == 0 : y == h - 1) && (right ? x == 0 : x == w - 1)))
                            continue;
                        break;
                    case shade:
                        if (x + 2 < w && y + 2 < h) {
                            EXPECT_EQ(g.ink(x, y), g.ink(x, y + 2)) << "at " << x << "," << y;
                            EXPECT_EQ(g.ink(x, y), g.ink(x + 2, y)) << "at " << x << "," << y;
                        }
                        continue;
                    }
                    EXPECT_EQ(g.ink(x, y), want) << "at " << x << "," << y;
                }
            if (c.form == shade) {
                EXPECT_EQ(g.ink(0, 0) + g.ink(1, 0) + g.ink(0, 1) + g.ink(1, 1), c.detail);
            }
        }
    }
}

TEST(MkfontProgram, HelpShowsTheUsageAndWritesNothing)
{
    TempDir out;
    const RunResult r = mkfont({"--help", out.str()});
    EXPECT_EQ(r.status, 0);
    for (const char* word : {"Usage: big5vga-mkfont", "--cjk FONT", "--single FONT", "--sheet PNG", "OUTDIR"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    EXPECT_TRUE(names(out.path()).empty());
}

// --quiet leaves out the progress bar and the table, nothing else: the
// same files, and errors still said.
TEST(MkfontProgram, QuietWritesTheSameFilesAndSaysOnlyErrors)
{
    TempDir loud, quiet;
    const RunResult l = mkfont({loud.str()});
    const RunResult q = mkfont({"--quiet", quiet.str()});
    ASSERT_EQ(l.status, 0) << l.err;
    ASSERT_EQ(q.status, 0) << q.err;
    EXPECT_NE(l.err.find("drawing glyphs"), std::string::npos) << l.err;
    EXPECT_NE(l.err.find("STDFONT.24"), std::string::npos) << l.err;
    EXPECT_EQ(q.err, "");
    EXPECT_EQ(q.out, "");
    for (const std::string& name : eight)
        EXPECT_EQ(testsupport::read_file(quiet.path() / name), testsupport::read_file(loud.path() / name)) << name;

    const RunResult missing = mkfont({"--quiet", "--cjk", "No Such Font Family", quiet.str()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no installed font matches 'No Such Font Family'"), std::string::npos) << missing.err;
}

// On a machine without the default fonts, the message names the Debian
// package that installs the one missing; a font the user named has no
// package to name. fontconfig is pointed at an empty font directory.
TEST(MkfontProgram, AMissingDefaultFontNamesItsDebianPackage)
{
    TempDir out, fonts, cache;
    const fs::path config = cache.path() / "fonts.conf";
    testsupport::write_file(config, "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + fonts.str() + "</dir><cachedir>" +
                                        cache.str() + "</cachedir></fontconfig>\n");
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{out.str()}, "no installed font matches 'AR PL UMing TW'; install Debian's package fonts-arphic-uming"},
        {{"--cjk", "/usr/share/fonts/truetype/arphic/uming.ttc", out.str()},
         "no installed font matches 'Terminus'; install Debian's package fonts-terminus-otb"},
        {{"--cjk", "Some Other Font", out.str()}, "no installed font matches 'Some Other Font'"},
    };
    for (const Case& c : cases) {
        RunOptions o;
        o.args = c.args;
        o.env["FONTCONFIG_FILE"] = config.string();
        const RunResult r = testsupport::run_program(testsupport::program_path("big5vga-mkfont"), o);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string("big5vga-mkfont: ") + c.says + "\n");
        EXPECT_TRUE(names(out.path()).empty());
    }
}

// Each mistake gives one line on standard error, a non-zero status and no
// files at all.
TEST(MkfontProgram, MistakesGiveOneLineAndWriteNothing)
{
    TempDir out, scratch;
    const fs::path garbage = scratch.path() / "garbage.ttf";
    testsupport::write_file(garbage, std::string(1000, 'x'));
    const fs::path plainfile = scratch.path() / "plain";
    testsupport::write_file(plainfile, "");
    const fs::path fifo = scratch.path() / "font.ttf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    fs::create_symlink(fifo, scratch.path() / "link.ttf");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {{"--cjk", "No Such Font Family", out.str()}, 1, "no installed font matches 'No Such Font Family'"},
        {{"--single", garbage.string(), out.str()}, 1, "garbage.ttf:0: not a font file"},
        {{"--cjk", plainfile.string(), out.str()}, 1, "plain:0: not a font file"},
        {{"--cjk", "AR PL UMing TW:99", out.str()}, 1, "the file has no face 99"},
        {{"--cjk", fifo.string(), out.str()}, 1, "font.ttf: not a regular file"},
        {{"--single", (scratch.path() / "link.ttf").string() + ":0", out.str()}, 1, "link.ttf: not a regular file"},
        {{"--sheet", "/nonexistent/s.png", out.str()}, 1, "/nonexistent/s.png: No such file or directory"},
        {{"--sheet", out.str(), out.str()}, 1, "Is a directory"},
        {{"--cjk", "/nonexistent/uming.ttc:2", out.str()}, 1, "/nonexistent/uming.ttc"},
        {{(scratch.path() / "missing").string()}, 1, "missing"},
        {{plainfile.string()}, 1, "plain"},
        {{}, 2, "OUTDIR"},
        {{out.str(), "another"}, 2, "OUTDIR"},
        {{"--sheet"}, 2, "--sheet"},
        {{"--colour", "red", out.str()}, 2, "--colour"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args)
            line += " " + a;
        SCOPED_TRACE(line);
        const RunResult r = mkfont(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_TRUE(names(out.path()).empty());
    }
}

} // namespace

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool under_asan = true;
#else
constexpr bool under_asan = false;
#endif

// The sheet is written last: one that cannot be (a FIFO nobody reads, a
// name that is one of the eight files) leaves the eight files of an
// earlier run as they were.
TEST(MkfontProgram, ASheetThatCannotBeWrittenLeavesEveryFileAsItWas)
{
    TempDir out, scratch;
    for (const FontFileInfo& f : font_files)
        testsupport::write_file(out.path() / f.name, "an earlier run's");
    const fs::path fifo = scratch.path() / "sheet.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    struct Case {
        std::string sheet;
        const char* says;
    } cases[] = {
        {fifo.string(), "a FIFO that no process is reading"},
        {(out.path() / "STDFONT.24").string(), "are one file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        const auto before = testsupport::tree(out.path());
        const RunResult r = mkfont({"--quiet", "--sheet", c.sheet, out.str()});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(testsupport::tree(out.path()), before);
    }
}

// However little memory there is, the run ends by its own exit: one line
// and status 1 (127 when not even the program could be loaded), never an
// abort, and nothing written.
TEST(MkfontProgram, TooLittleMemoryIsAFailureNotAnAbort)
{
    if (under_asan)
        GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
    TempDir out;
    for (const unsigned long megabytes : {12ul, 32ul, 64ul, 96ul, 128ul}) {
        SCOPED_TRACE(std::to_string(megabytes) + " MB");
        RunOptions o;
        o.args = {"--quiet", out.str()};
        o.memory_limit = megabytes << 20;
        const RunResult r = testsupport::run_program(testsupport::program_path("big5vga-mkfont"), o);
        EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 127) << r.status << " " << r.err;
        if (r.status == 1) {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_TRUE(fs::is_empty(out.path()));
        }
        for (const auto& entry : fs::directory_iterator(out.path()))
            fs::remove(entry.path());
    }
}

} // namespace
