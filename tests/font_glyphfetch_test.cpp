#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "font/fontfiles.hpp"
#include "font/glyphfetch.hpp"
#include "tests/support/drivec.hpp"
#include "tests/support/fontfixture.hpp"
#include "tests/support/tempdir.hpp"

namespace {

using testsupport::distinct_record_byte;
using testsupport::font_file_bytes;
using testsupport::font_file;
using testsupport::font_files;
using testsupport::FontFileInfo;

// A drive C: with the eight font files, both sets open while it lives.
class Fonts {
public:
    explicit Fonts(const testsupport::RecordBytes& bytes = distinct_record_byte)
    {
        testsupport::write_font_set(drive.path(), bytes);
    }
    void open()
    {
        openfont15("c:\\et3\\");
        openfont24("c:\\et3\\");
    }
    ~Fonts()
    {
        if (std24) {
            closefont15();
            closefont24();
        }
    }
    std::filesystem::path file(const char* name) const { return drive.font(name); }

    testsupport::DriveC drive;
};

// The strip-major glyph of a record of the distinct fixture, made pixel by
// pixel from its row-major bytes.
std::string expected_glyph(const char* name, int record)
{
    const FontFileInfo& f = font_file(name);
    const std::string file = font_file_bytes(f, distinct_record_byte);
    const auto size = static_cast<std::size_t>(f.record_bytes());
    return testsupport::strip_major(f, file.substr(static_cast<std::size_t>(record) * size, size));
}

// What a fetcher leaves in a destination filled with 0xA5 beforehand; it
// must write nothing past the glyph's size.
template <typename Key>
std::string fetched(void (*fetch)(Key, std::uint8_t*), Key key, std::size_t size)
{
    std::uint8_t dest[80];
    std::memset(dest, 0xA5, sizeof dest);
    fetch(key, dest);
    for (std::size_t i = size; i < sizeof dest; ++i)
        EXPECT_EQ(dest[i], 0xA5) << "byte " << i << " lies past the glyph";
    return {reinterpret_cast<const char*>(dest), size};
}

TEST(GlyphFetch, DoubleByteIndicesReadTheirWindowsRecord)
{
    Fonts fonts;
    fonts.open();
    struct Case {
        std::uint16_t index;
        const char* file24;
        const char* file15;
        int record;
    };
    const Case cases[] = {
        {0x8001, "SPCFSUPP.24", "SPCFSUPP.15", 0},   {0x816D, "SPCFSUPP.24", "SPCFSUPP.15", 364},
        {0x8400, "SPCFONT.24", "SPCFONT.15", 0},     {0x8409, "SPCFONT.24", "SPCFONT.15", 9},
        {0x8597, "SPCFONT.24", "SPCFONT.15", 407},   {0x8800, "STDFONT.24", "STDFONT.15", 0},
        {0x8800 + 911, "STDFONT.24", "STDFONT.15", 911}, // 24-dot offset passes 16 bits
        {0x8800 + 2185, "STDFONT.24", "STDFONT.15", 2185}, // and the 15-dot one
        {0x9D18, "STDFONT.24", "STDFONT.15", 5400},  {0x9D19, "STDFONT.24", "STDFONT.15", 5401},
        {0xBB25, "STDFONT.24", "STDFONT.15", 13093},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fetched<std::uint16_t>(getwide24, c.index, 72), expected_glyph(c.file24, c.record))
            << std::hex << c.index;
        EXPECT_EQ(fetched<std::uint16_t>(getwide15, c.index, 30), expected_glyph(c.file15, c.record))
            << std::hex << c.index;
    }
}

TEST(GlyphFetch, AnIndexInNoWindowGivesABlankGlyph)
{
    Fonts fonts;
    fonts.open();
    for (unsigned i : {0x0000, 0x0001, 0x7FFF, 0x8000, 0x816E, 0x8198, 0x83FF, 0x8598, 0x87FF, 0xBB26, 0xFFFF}) {
        const auto index = static_cast<std::uint16_t>(i);
        EXPECT_EQ(fetched<std::uint16_t>(getwide24, index, 72), std::string(72, '\0')) << std::hex << index;
        EXPECT_EQ(fetched<std::uint16_t>(getwide15, index, 30), std::string(30, '\0')) << std::hex << index;
    }
}

TEST(GlyphFetch, SingleByteCharactersReadTheirOwnRecord)
{
    Fonts fonts;
    fonts.open();
    for (int character : {0x00, 0x20, 0x41, 0x7F, 0x80, 0xA4, 0xFF}) {
        const auto byte = static_cast<std::uint8_t>(character);
        EXPECT_EQ(fetched<std::uint8_t>(getnarrow24, byte, 48), expected_glyph("ASCFONT.24", character)) << character;
        EXPECT_EQ(fetched<std::uint8_t>(getnarrow15, byte, 15), expected_glyph("ASCFONT.15", character)) << character;
    }
}

// Records with single bits show exactly where each record byte lands.
TEST(GlyphFetch, RearrangesRowsIntoStrips)
{
    Fonts fonts([](const FontFileInfo& f, int record, int offset) -> std::uint8_t {
        if (record != 0)
            return 0;
        const std::string name = f.name;
        if (name == "STDFONT.24") // first row 80 00 01
            return offset == 0 ? 0x80 : offset == 2 ? 0x01 : 0;
        if (name == "STDFONT.15") // last row FF 00
            return offset == 28 ? 0xFF : 0;
        if (name == "ASCFONT.24") // only the right byte of the bottom row
            return offset == 47 ? 0x5A : 0;
        return 0;
    });
    fonts.open();

    std::string wide24(72, '\0');
    wide24[0] = '\x80';
    wide24[48] = '\x01';
    EXPECT_EQ(fetched<std::uint16_t>(getwide24, 0x8800, 72), wide24);

    std::string wide15(30, '\0');
    wide15[14] = '\xFF';
    EXPECT_EQ(fetched<std::uint16_t>(getwide15, 0x8800, 30), wide15);

    std::string narrow24(48, '\0');
    narrow24[47] = '\x5A';
    EXPECT_EQ(fetched<std::uint8_t>(getnarrow24, 0, 48), narrow24);
}

// A file that ends inside a record gives the bytes it has, then zeros; one
// that ends before it gives a blank glyph, never what a buffer held before.
TEST(GlyphFetch, AShortFileGivesZerosForWhatItLacks)
{
    Fonts fonts;
    std::filesystem::resize_file(fonts.file("STDFONT.24"), 72 * 5 + 10);
    std::filesystem::resize_file(fonts.file("ASCFONT.15"), 15 * 3 + 4);
    std::filesystem::resize_file(fonts.file("SPCFONT.15"), 0);
    fonts.open();

    // Record 5 of STDFONT.24: its first 10 bytes (rows 0-2 and a byte of row
    // 3) are in the file.
    std::string record = font_file_bytes(font_file("STDFONT.24"), distinct_record_byte).substr(72 * 5, 72);
    record.replace(10, 62, 62, '\0');
    EXPECT_EQ(fetched<std::uint16_t>(getwide24, 0x8805, 72), testsupport::strip_major(font_file("STDFONT.24"), record));
    EXPECT_EQ(fetched<std::uint16_t>(getwide24, 0x8806, 72), std::string(72, '\0'));

    std::uint8_t narrow[15];
    getnarrow15(1, narrow);
    ASSERT_NE(std::string(reinterpret_cast<char*>(narrow), 15), std::string(15, '\0'));
    getnarrow15(3, narrow);
    std::string partial = font_file_bytes(font_file("ASCFONT.15"), distinct_record_byte).substr(45, 4);
    partial.resize(15, '\0');
    EXPECT_EQ(std::string(reinterpret_cast<char*>(narrow), 15), partial);
    getnarrow15(200, narrow);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(narrow), 15), std::string(15, '\0'));

    EXPECT_EQ(fetched<std::uint16_t>(getwide15, 0x8400, 30), std::string(30, '\0'));
}

} // namespace
