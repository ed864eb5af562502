#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace testsupport {

// The eight font files, with the sizes that hold every record.
struct FontFileInfo {
    const char* name;
    int dots;          // 24 or 15
    int width, height; // glyph size in pixels
    int records;
    int record_bytes() const { return (width / 8) * height; }
};

inline constexpr std::array<FontFileInfo, 8> font_files{{
    {"STDFONT.24", 24, 24, 24, 13094},
    {"SPCFONT.24", 24, 24, 24, 408},
    {"SPCFSUPP.24", 24, 24, 24, 365},
    {"ASCFONT.24", 24, 16, 24, 256},
    {"STDFONT.15", 15, 16, 15, 13094},
    {"SPCFONT.15", 15, 16, 15, 408},
    {"SPCFSUPP.15", 15, 16, 15, 365},
    {"ASCFONT.15", 15, 8, 15, 256},
}};

// The entry of font_files with this name; throws for any other name.
const FontFileInfo& font_file(const std::string& name);

// The byte at offset within record of a file: what a fixture writes there.
using RecordBytes = std::function<std::uint8_t(const FontFileInfo& file, int record, int offset)>;

// Distinct records: every record of every file differs from every other in
// its first bytes, and each has bits in its first and last row and column,
// so a glyph on the screen shows which record was read and how it was laid.
std::uint8_t distinct_record_byte(const FontFileInfo& file, int record, int offset);

// Writes the eight files into root/et3/ (root is then drive C:), each
// exactly its records long, with the bytes that bytes() gives.
void write_font_set(const std::filesystem::path& root, const RecordBytes& bytes = distinct_record_byte);

// A font file as a byte string, as write_font_set writes it.
std::string font_file_bytes(const FontFileInfo& file, const RecordBytes& bytes);

// The strip-major glyph of a record, made from the row-major record bytes
// pixel by pixel: strip k, row r is bit (7 - c % 8) of pixel column c.
std::string strip_major(const FontFileInfo& file, const std::string& record);

} // namespace testsupport
