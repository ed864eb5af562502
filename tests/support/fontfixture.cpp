/*
 * Builds font files in memory from a callback that gives each byte, writes the set to disk, and
 * rearranges row-major records into strip-major glyphs. Records follow one another without a
 * header, so record r starts at r * record_bytes(). The default callback depends only on file,
 * record and offset, so a test can recompute any record without reading the file.
 */
#include "tests/support/fontfixture.hpp"

#include <stdexcept>

#include "tests/support/tempdir.hpp"

namespace testsupport {

const FontFileInfo& font_file(const std::string& name)
{
    for (const FontFileInfo& file : font_files)
        if (file.name == name)
            return file;
    throw std::invalid_argument(name);
}

// The file number comes from the address of file, so it must be an element of font_files itself,
// not a copy.
std::uint8_t distinct_record_byte(const FontFileInfo& file, int record, int offset)
{
    const int rowbytes = file.width / 8;
    const int last = file.record_bytes() - 1;
    // The first two bytes carry the record number and the file; the first
    // and last bytes keep their outer bits set so edges are visible.
    const unsigned fileid = static_cast<unsigned>(&file - font_files.data()) + 1;
    std::uint8_t value;
    // Record 300 of the first file starts 0xA1, 0x2C: 0x80 | 1 | 1 << 5, then 300 & 0xFF.
    if (offset == 0)
        value = static_cast<std::uint8_t>(0x80 | (record >> 8) | fileid << 5);
    else if (offset == 1)
        value = static_cast<std::uint8_t>(record & 0xFF);
    else
        value = static_cast<std::uint8_t>((record * 31 + offset * 7 + static_cast<int>(fileid) * 13) & 0xFF);
    if (offset % rowbytes == 0)
        value |= 0x80;
    if (offset % rowbytes == rowbytes - 1)
        value |= 0x01;
    if (offset == last)
        value = 0xFF;
    return value;
}

std::string font_file_bytes(const FontFileInfo& file, const RecordBytes& bytes)
{
    std::string data;
    data.reserve(static_cast<std::size_t>(file.records * file.record_bytes()));
    for (int r = 0; r < file.records; ++r)
        for (int o = 0; o < file.record_bytes(); ++o)
            data.push_back(static_cast<char>(bytes(file, r, o)));
    return data;
}

void write_font_set(const std::filesystem::path& root, const RecordBytes& bytes)
{
    for (const FontFileInfo& file : font_files)
        write_file(root / "et3" / file.name, font_file_bytes(file, bytes));
}

std::string strip_major(const FontFileInfo& file, const std::string& record)
{
    const int rowbytes = file.width / 8;
    std::string glyph(record.size(), '\0');
    for (int r = 0; r < file.height; ++r) {
        for (int c = 0; c < file.width; ++c) {
            const auto byte = static_cast<unsigned char>(record[static_cast<std::size_t>(r * rowbytes + c / 8)]);
            // In a 24 x 24 glyph, column 10 of row 5 reads byte 16 and sets the same bit in byte
            // 24 + 5 = 29.
            if (byte & (0x80 >> (c % 8)))
                glyph[static_cast<std::size_t>((c / 8) * file.height + r)] |= static_cast<char>(0x80 >> (c % 8));
        }
    }
    return glyph;
}

} // namespace testsupport
