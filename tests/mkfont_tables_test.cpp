// The tables the font builder lays its files out by: record to Big5 code,
// Big5 to Unicode, and a cell to a record's bytes.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "font/recordcodes.hpp"
#include "tests/support/fontfixture.hpp"
#include "tests/support/screenmodel.hpp"
#include "tools/mkfont/cell.hpp"
#include "tools/mkfont/charmap.hpp"
#include "tools/mkfont/face.hpp"

namespace {

// The 24-dot file of a stem; the 15-dot one is laid out alike.
const FontFileLayout& window(const char* stem)
{
    for (const FontFileLayout& f : fontlayout)
        if (f.dots == 24 && std::string(f.name) == std::string(stem) + ".24")
            return f;
    throw std::logic_error(stem);
}

// Each file holds the codes of its ranges, in Big5 order, one a record:
// checked against anchors worked out by hand and against the tests' own
// table of the ranges, not the reader's code mapping the records come from.
TEST(MkfontRecordCodes, EachFileHoldsItsRangesOneCodeARecord)
{
    struct Anchor {
        const char* stem;
        int record;
        unsigned code;
    };
    const Anchor anchors[] = {
        {"SPCFONT", 0, 0xA140},  {"SPCFONT", 9, 0xA149},     {"SPCFONT", 407, 0xA3BF},
        {"STDFONT", 0, 0xA440},  {"STDFONT", 66, 0xA4A4},    {"STDFONT", 5400, 0xC67E},
        {"STDFONT", 5401, 0xC940}, {"STDFONT", 13093, 0xF9FE}, {"SPCFSUPP", 0, 0xC6A1},
        {"SPCFSUPP", 93, 0xC6FE}, {"SPCFSUPP", 94, 0xC740},  {"SPCFSUPP", 364, 0xC8D3},
    };
    for (const Anchor& a : anchors)
        EXPECT_EQ(recordcodes(window(a.stem))[static_cast<std::size_t>(a.record)], a.code)
            << a.stem << " record " << a.record;

    for (const testsupport::FileCodes& file : testsupport::file_codes) {
        const std::vector<std::uint16_t> built = recordcodes(window(file.stem));
        const std::vector<unsigned> codes(built.begin(), built.end());
        EXPECT_EQ(codes, testsupport::record_codes(file)) << file.stem;
        EXPECT_EQ(codes.size(),
                  static_cast<std::size_t>(testsupport::font_file(file.stem + std::string(".24")).records))
            << file.stem;
    }
}

TEST(MkfontCharmap, Big5AndHkscsAsGlibcConvertsThem)
{
    mkfont::Decoder big5("BIG5");
    mkfont::Decoder hkscs("BIG5-HKSCS");
    ASSERT_TRUE(big5.ok());
    ASSERT_TRUE(hkscs.ok());
    struct Case {
        mkfont::Decoder* decoder;
        std::string bytes;
        char32_t expected; // 0: none
    };
    const Case cases[] = {
        {&big5, "\xA4\x40", 0x4E00},  {&big5, "\xA4\xA4", 0x4E2D}, {&big5, "\xA1\x49", 0xFF01},
        {&big5, "\xA2\x77", 0x2500},  {&big5, "\xF9\xFE", 0x2593}, {&big5, "\xF9\xD6", 0x7881},
        {&big5, "\xC6\xA1", 0xF6B1},  {&hkscs, "\xC6\xA1", 0x2460}, // private use in Big5, ① in HKSCS
        {&big5, "\xA3\xC0", 0},       {&big5, "\xA4", 0},           {&big5, "\x80\x40", 0},
        {&big5, "AB", 0}, // two characters are not one
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.decoder->decode(c.bytes).value_or(0), c.expected)
            << std::hex << static_cast<unsigned>(static_cast<unsigned char>(c.bytes[0]));
}

TEST(MkfontCharmap, FullWidthFormsFallBackToTheirPlainForms)
{
    EXPECT_EQ(mkfont::plain_form(0xFF01), U'!');
    EXPECT_EQ(mkfont::plain_form(0xFF5E), U'~');
    EXPECT_EQ(mkfont::plain_form(0xFFE3), char32_t{0xAF});
    EXPECT_EQ(mkfont::plain_form(0x4E00), char32_t{0});
    EXPECT_EQ(mkfont::plain_form(0xFF00), char32_t{0});
}

// Bit 7 of a byte is its leftmost pixel; rows follow one another.
TEST(MkfontCell, PacksRowsLeftToRightMostSignificantBitFirst)
{
    mkfont::Cell wide(24, 24);
    wide.set(0, 0);
    wide.set(23, 0);
    wide.set(8, 1);
    wide.set(15, 23);
    const std::vector<std::uint8_t> record = mkfont::pack_record(wide);
    ASSERT_EQ(record.size(), 72u);
    std::vector<std::uint8_t> expected(72, 0);
    expected[0] = 0x80;
    expected[2] = 0x01;
    expected[4] = 0x80;
    expected[70] = 0x01;
    EXPECT_EQ(record, expected);

    mkfont::Cell narrow(8, 15);
    narrow.fill(0, 14, 7, 14);
    const std::vector<std::uint8_t> last = mkfont::pack_record(narrow);
    ASSERT_EQ(last.size(), 15u);
    EXPECT_EQ(last[14], 0xFF);
    EXPECT_EQ(last[13], 0x00);
}

} // namespace

namespace {

// FreeType's errors: ours in words where a user meets them, else
// FreeType's own text (its codes written here as fterrdef.h numbers them),
// else the number.
TEST(FreeTypeErrors, EveryCodeFreeTypeListsHasItsText)
{
    const struct {
        int code;
        int face;
        const char* text;
    } cases[] = {
        {0x02, -1, "not a font file"},
        {0x06, 3, "the file has no face 3"},
        {0x06, -1, "invalid argument"},
        {0x0A, -1, "array allocation size too large"},
        {0x14, -1, "invalid outline"},
        {0x40, -1, "out of memory"},
        {0xA3, -1, "no Unicode glyph name found"},
        {0xFF, -1, "FreeType error 255"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mkfont::ft_error(c.code, c.face), c.text) << c.code;
}

} // namespace
