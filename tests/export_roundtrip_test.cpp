// The round trip: big5vga-mkfont's font files, drawn from Debian's fonts,
// through big5vga-export to BDF, and on through fonttosfnt to OTB, as the
// README tells a user to do; FreeType reads the glyphs back from both.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

    const std::string prefix = (out.path() / "uming").string();
    const RunResult exported = run(testsupport::program_path("big5vga-export"), {"--bdf", prefix, fonts.str()});
    ASSERT_EQ(exported.status, 0) << exported.err;

    // Both sets in one OTB, one strike each, as fontconfig takes them.
    const std::string otb = (out.path() / "uming.otb").string();
    const RunResult converted = run("/usr/bin/fonttosfnt", {"-o", otb, prefix + "-24.bdf", prefix + "-15.bdf"});
    ASSERT_EQ(converted.status, 0) << "fonttosfnt (xfonts-utils): " << converted.err;
    {
        exporttest::FreeTypeFont font(otb);
        ASSERT_TRUE(font.loaded());
        EXPECT_EQ(font.face()->num_fixed_sizes, 2);
        EXPECT_STREQ(font.face()->family_name, "uming");
    }

    for (const int dots : {24, 15}) {
        SCOPED_TRACE(dots);
        const exporttest::Expected e = exporttest::expect(dots, dir);
        // mkfont leaves only byte 0x00 blank and draws every assigned code.
        EXPECT_EQ(e.blank, 1);
        EXPECT_EQ(e.unmapped, 0);
        const std::string bdf = prefix + "-" + std::to_string(dots) + ".bdf";
        exporttest::checkcounts(exported.err, bdf, e);
        // Every glyph from the BDF font; a sample of them, spread over
        // every file, from the OTB, placed on the BDF font's baseline.
        exporttest::checkfont(bdf, dots, e);
        exporttest::FreeTypeFont font(bdf);
        ASSERT_TRUE(font.loaded() && font.usesize(dots == 24 ? 24 : 16));
        exporttest::checkfont(otb, dots, e, 37, static_cast<int>(font.face()->size->metrics.ascender >> 6));
    }
}

} // namespace
