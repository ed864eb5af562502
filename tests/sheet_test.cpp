// The preview sheet drawn from font files' bytes alone, as any tool that
// reads a set of files draws it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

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
    const std::vector<std::uint8_t> png = sheet::sheetpng(files, &error);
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

} // namespace
