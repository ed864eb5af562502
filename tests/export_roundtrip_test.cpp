// The round trip: big5vga-mkfont's font files, drawn from Debian's fonts,
// through big5vga-export to BDF and OTB, as the README tells a user to do;
// FreeType reads the glyphs back from both, and the OTB's advances are
// what HarfBuzz (hb-shape, as text layout meets them) and FreeType report.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/export_model.hpp"
#include "tests/support/fontfixture.hpp"
#include "tests/support/program.hpp"
#include "tests/support/tempdir.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::TempDir;

RunResult run(const std::string& path, const std::vector<std::string>& args)
{
    RunOptions o;
    o.args = args;
    return testsupport::run_program(path, o);
}

TEST(ExportRoundTrip, MkfontFilesComeBackFromTheBdfAndOtbFontsBitForBit)
{
    TempDir fonts, out;
    const RunResult made = run(testsupport::program_path("big5vga-mkfont"), {fonts.str()});
    ASSERT_EQ(made.status, 0) << made.err;
    exporttest::FontDir dir{fonts.path(), {}};
    for (const testsupport::FontFileInfo& f : testsupport::font_files)
        dir.bytes[f.name] = testsupport::read_file(fonts.path() / f.name);
    // The Big5-UAO codes the eight lack, from the two files of our own.
    for (const testsupport::FontFileInfo* f : {&exporttest::uao24, &exporttest::uao15})
        dir.bytes[f->name] = testsupport::read_file(fonts.path() / f->name);

    const std::string prefix = (out.path() / "uming").string();
    const std::string otb = (out.path() / "uming.otb").string();
    const RunResult exported =
        run(testsupport::program_path("big5vga-export"), {"--bdf", prefix, "--otb", otb, fonts.str()});
    ASSERT_EQ(exported.status, 0) << exported.err;
    // Both sets in one OTB, one strike each, as fontconfig takes them.
    {
        exporttest::FreeTypeFont font(otb);
        ASSERT_TRUE(font.loaded());
        EXPECT_EQ(font.face()->num_fixed_sizes, 2);
        EXPECT_STREQ(font.face()->family_name, "uming");
    }

    for (const int dots : {24, 15}) {
        SCOPED_TRACE(dots);
        const exporttest::Expected e = exporttest::expect(dots, dir);
        // mkfont leaves only byte 0x00 and the 275 codes of the Private
        // Use Area outside the eight files blank, and draws every other.
        EXPECT_EQ(e.blank, 1 + 275);
        EXPECT_EQ(e.unmapped, 0);
        const std::string bdf = prefix + "-" + std::to_string(dots) + ".bdf";
        exporttest::checkcounts(exported.err, bdf, e);
        // Every glyph from the BDF font; a sample of them, spread over
        // every file, from the OTB, placed on the BDF font's baseline.
        exporttest::checkfont(bdf, dots, e);
        exporttest::FreeTypeFont font(bdf);
        ASSERT_TRUE(font.loaded() && font.usesize(dots == 24 ? 24 : 16));
        // The OTB holds nothing beyond the BMP (fonttosfnt leaves it out).
        exporttest::Expected bmp = e;
        std::erase_if(bmp.glyphs, [](const auto& entry) { return entry.first > 0xFFFF; });
        exporttest::checkfont(otb, dots, bmp, 37, static_cast<int>(font.face()->size->metrics.ascender >> 6));
    }
}

// The advances hb-shape gives the characters of text, one a character,
// and its glyph numbers.
struct Shaped {
    std::vector<int> advances;
    std::vector<int> glyphs;
};
Shaped shape(const std::string& font, int pixels, const std::string& text, const char* funcs)
{
    const RunResult r = run("/usr/bin/hb-shape", {"--font-funcs=" + std::string(funcs),
                                                  "--font-size=" + std::to_string(pixels), font, text});
    EXPECT_EQ(r.status, 0) << "hb-shape (libharfbuzz-bin): " << r.err;
    Shaped s;
    const std::regex glyph(R"(gid(\d+)=\d+\+(\d+))");
    for (std::sregex_iterator i(r.out.begin(), r.out.end(), glyph), end; i != end; ++i) {
        s.glyphs.push_back(std::stoi((*i)[1]));
        s.advances.push_back(std::stoi((*i)[2]));
    }
    return s;
}

// Each glyph keeps its advance in the OTB: a double-byte glyph the line's
// height, a single-byte one half of it, at both sizes, through HarfBuzz's
// own metrics (the hmtx table, as text layout reads it), through FreeType's
// and in FreeType's glyph from the strike. ─ is both a Big5 and a code page
// 437 character: the single-byte glyph, or with --double-byte-first the
// double-byte one. The characters beyond U+FFFF that the OTB cannot hold
// are named.
TEST(ExportRoundTrip, TheOtbKeepsEveryAdvanceAsHarfBuzzAndFreeTypeReadIt)
{
    TempDir fonts, out;
    const RunResult made = run(testsupport::program_path("big5vga-mkfont"), {"--quiet", fonts.str()});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string narrow = (out.path() / "narrow.otb").string();
    const std::string wide = (out.path() / "wide.otb").string();
    const RunResult n = run(testsupport::program_path("big5vga-export"), {"--otb", narrow, fonts.str()});
    ASSERT_EQ(n.status, 0) << n.err;
    const RunResult w =
        run(testsupport::program_path("big5vga-export"), {"--double-byte-first", "--otb", wide, fonts.str()});
    ASSERT_EQ(w.status, 0) << w.err;
    // 𠂊 𠃌 𧘇: SPCFSUPP's characters beyond the BMP. 14,033 characters of
    // the eight files and 5,132 more of the two of our own.
    EXPECT_EQ(n.err,
              narrow + ": 19165 characters at 24 and 16 pixels; fonttosfnt left out 3: U+2008A U+200CC U+27607\n");

    struct Case {
        const std::string* font;
        int pixels;
        std::vector<int> advances; // 中 A ─ 中
    };
    const Case cases[] = {
        {&narrow, 24, {24, 12, 12, 24}},
        {&narrow, 16, {16, 8, 8, 16}},
        {&wide, 24, {24, 12, 24, 24}},
        {&wide, 16, {16, 8, 16, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.font + " at " + std::to_string(c.pixels));
        for (const char* funcs : {"ot", "ft"})
            EXPECT_EQ(shape(*c.font, c.pixels, "中A─中", funcs).advances, c.advances) << funcs;
        exporttest::FreeTypeFont font(*c.font);
        ASSERT_TRUE(font.loaded() && font.usesize(c.pixels));
        const char32_t characters[] = {U'中', U'A', U'─', U'中'};
        for (std::size_t i = 0; i < 4; ++i) {
            ASSERT_EQ(FT_Load_Char(font.face(), characters[i], FT_LOAD_DEFAULT), 0);
            EXPECT_EQ(font.face()->glyph->advance.x, c.advances[i] * 64) << i;
        }
    }
    const Shaped beyond = shape(narrow, 24, "𠂊中", "ot");
    EXPECT_EQ(beyond.glyphs.size(), 2u);
    EXPECT_EQ(beyond.glyphs.at(0), 0) << "fonttosfnt gave 𠂊 a glyph: the note and the README are out of date";
    EXPECT_NE(beyond.glyphs.at(1), 0);
}

} // namespace
