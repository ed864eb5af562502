// The preview sheet drawn from font files' bytes alone, as any tool that
// reads a set of files draws it.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "font/fontlayout.hpp"
#include "tests/support/pngread.hpp"
#include "tests/support/tempdir.hpp"
#include "tools/sheet/sheet.hpp"

namespace {

// The sheet's colours, as a person reads them.
using Colour = std::array<std::uint8_t, 3>;
constexpr Colour ink{0, 0, 0}, grey{222, 222, 222}, blue{196, 220, 255}, pink{255, 200, 210}, orange{255, 190, 110};

std::set<Colour> colours_of(const std::array<sheet::SheetFile, 8>& files)
{
    std::string error;
    const std::vector<std::uint8_t> png = sheet::sheet_png(files, &error);
    EXPECT_FALSE(png.empty()) << error;
    testsupport::TempDir dir;
    testsupport::write_file(dir.path() / "s.png", std::string(png.begin(), png.end()));
    const auto image = testsupport::read_png((dir.path() / "s.png").string());
    EXPECT_TRUE(image);
    return image ? std::set<Colour>(image->rgb.begin(), image->rgb.end()) : std::set<Colour>{};
}

// Without marks a record is blank when it has no ink, a glyph otherwise;
// files that are short or empty are all blank. Marks, where given, decide.
TEST(Sheet, RecordsAreMarkedFromTheirInkOrTheirMarks)
{
    std::array<std::vector<std::uint8_t>, 8> bytes;
    std::array<sheet::SheetFile, 8> files{};
    EXPECT_EQ(colours_of(files).count(grey), 0u) << "empty files: every record blank";
    EXPECT_EQ(colours_of(files).count(pink), 1u);

    // One inked record: STDFONT.24 record 0, its first row.
    const std::size_t standard = fontslot(24, FontKind::standard);
    bytes[standard].assign(72, 0);
    bytes[standard][0] = 0xFF;
    files[standard].bytes = bytes[standard];
    const std::set<Colour> one = colours_of(files);
    EXPECT_EQ(one.count(ink), 1u);
    EXPECT_EQ(one.count(grey), 1u);
    EXPECT_EQ(one.count(pink), 1u);

    // Every file marked: the marks' colours, and no blank at all.
    std::array<std::vector<sheet::Mark>, 8> marks;
    for (std::size_t i = 0; i < files.size(); ++i) {
        marks[i].assign(static_cast<std::size_t>(fontlayout[i].records), i % 2 ? sheet::Mark::cut : sheet::Mark::drawn);
        files[i].marks = marks[i];
    }
    const std::set<Colour> marked = colours_of(files);
    EXPECT_EQ(marked.count(orange), 1u);
    EXPECT_EQ(marked.count(blue), 1u);
    EXPECT_EQ(marked.count(pink), 0u);
    EXPECT_EQ(marked.count(grey), 0u);
}

// The lines of text on a sheet whose ASCFONT.24 glyph of byte c is a
// marker pixel in row 0, column 0, and c's bits in row 1: read back at the
// sheet's pitch of 12 columns a character, from each row's first marker.
std::vector<std::string> textlines(const std::array<sheet::SheetFile, 8>& files)
{
    std::string error;
    const std::vector<std::uint8_t> png = sheet::sheet_png(files, &error);
    testsupport::TempDir dir;
    testsupport::write_file(dir.path() / "s.png", std::string(png.begin(), png.end()));
    const auto image = testsupport::read_png((dir.path() / "s.png").string());
    EXPECT_TRUE(image);
    if (!image)
        return {};
    constexpr Colour label{40, 70, 160};
    auto at = [&](int x, int y) {
        return x < image->width && image->rgb[static_cast<std::size_t>(y * image->width + x)] == label;
    };
    std::vector<std::string> lines;
    for (int y = 0; y + 1 < std::min(image->height, 80); ++y) {
        int x = 0;
        while (x < image->width && !at(x, y))
            ++x;
        std::string text;
        for (; x < image->width && at(x, y); x += 12) {
            unsigned c = 0;
            for (int bit = 0; bit < 8; ++bit)
                c = c << 1 | (at(x + bit, y + 1) ? 1u : 0u);
            text += static_cast<char>(c);
        }
        if (!text.empty())
            lines.push_back(text);
    }
    return lines;
}

// A tool that knows what became of each record (its marks) shows four
// kinds and names them; a tool reading files from a disk, without marks,
// can tell only glyphs from blanks, and its legend names those two.
TEST(Sheet, TheLegendNamesOnlyTheMarksTheSheetCanShow)
{
    const std::size_t ascii = fontslot(24, FontKind::singlebyte);
    std::vector<std::uint8_t> asc(static_cast<std::size_t>(fontlayout[ascii].records * fontlayout[ascii].recordbytes),
                                  0);
    for (int c = 1; c < 128; ++c) {
        asc[static_cast<std::size_t>(c * fontlayout[ascii].recordbytes)] = 0x80;
        asc[static_cast<std::size_t>(c * fontlayout[ascii].recordbytes + 2)] = static_cast<std::uint8_t>(c);
    }
    std::array<sheet::SheetFile, 8> files{};
    files[ascii].bytes = asc;
    const auto has = [](const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    const std::vector<std::string> plain = textlines(files);
    EXPECT_TRUE(has(plain, "24-dot")) << "the reading itself: " << ::testing::PrintToString(plain);
    EXPECT_TRUE(has(plain, "grey: glyph  pink: blank")) << ::testing::PrintToString(plain);

    std::vector<sheet::Mark> marks(static_cast<std::size_t>(fontlayout[ascii].records), sheet::Mark::glyph);
    files[ascii].marks = marks;
    const std::vector<std::string> marked = textlines(files);
    EXPECT_TRUE(has(marked, "grey: font  blue: drawn  pink: blank  orange: cut")) << ::testing::PrintToString(marked);
}

// The two files of our own add the Big5-UAO codes the eight lack in rows
// of their own among the double-byte codes: 5 rows of 32 codes a lead for
// leads 81-A0 and FA-FE (trails 40-5F, 60-7E, A1-BF, C0-DF, E0-FE), A3C0
// and A3E0, and C8E0 (C8C0's row is SPCFSUPP's already): 188 rows of 27
// pixels. A record with ink shows it.
TEST(Sheet, TheFilesOfOurOwnAddTheirCodesRows)
{
    const auto image_of = [](const std::array<sheet::SheetFile, 8>& files,
                             const std::optional<std::array<sheet::SheetFile, 2>>& uao) {
        std::string error;
        const std::vector<std::uint8_t> png =
            uao ? sheet::sheet_png(files, *uao, &error) : sheet::sheet_png(files, &error);
        EXPECT_FALSE(png.empty()) << error;
        testsupport::TempDir dir;
        testsupport::write_file(dir.path() / "s.png", std::string(png.begin(), png.end()));
        return testsupport::read_png((dir.path() / "s.png").string());
    };
    std::array<sheet::SheetFile, 8> files{};
    const auto without = image_of(files, std::nullopt);
    std::vector<std::uint8_t> uao24(5915 * 72, 0), uao15(5915 * 30, 0);
    std::array<sheet::SheetFile, 2> uao{sheet::SheetFile{uao24, {}}, sheet::SheetFile{uao15, {}}};
    const auto blank = image_of(files, uao);
    ASSERT_TRUE(without && blank);
    EXPECT_EQ(blank->height - without->height, 188 * 27);
    EXPECT_EQ(std::count(blank->rgb.begin(), blank->rgb.end(), ink), 0);
    uao24[0] = 0xFF; // 8140, the first row of its glyph
    const auto inked = image_of(files, uao);
    ASSERT_TRUE(inked);
    EXPECT_EQ(std::count(inked->rgb.begin(), inked->rgb.end(), ink), 8);
}

} // namespace
