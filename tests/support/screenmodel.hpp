#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen/framebuffer.hpp"
#include "tests/support/fontfixture.hpp"

namespace testsupport {

// What a screen should show, worked out straight from the font files' bytes
// and the layout rules, without the system's fetchers, writers or painter.

// Font generators besides the distinct one. Each bit depends only on the
// seed, the file, the record and the offset, so a file is the same on every
// run whatever order its bytes are made in.
RecordBytes random_record_bytes(std::uint64_t seed);  // each bit set with chance 1/2
RecordBytes sparse_record_bytes(std::uint64_t seed);  // each bit set with chance 1/16
RecordBytes solid_record_bytes();                     // every bit set

// The eight font files of a test, made once, kept in memory and written
// under root/et3 (root is then drive C:).
class FontDrive {
public:
    FontDrive(const std::filesystem::path& root, const RecordBytes& bytes);

    // The bytes of a file as written; a test may cut a file short and tell
    // the model with truncate().
    const std::string& bytes(const char* name) const;
    void truncate(const char* name, std::size_t length);

private:
    std::filesystem::path root_;
    std::vector<std::string> files_; // in the order of font_files
};

// The codes each double-byte file holds, in record order, written out from
// the layout by hand: ranges of codes whose trail bytes 40-7E and A1-FE
// count, the others (7F-A0) being no characters.
struct CodeRange {
    int first, last;
};
struct FileCodes {
    const char* stem; // "STDFONT", "SPCFONT" or "SPCFSUPP"
    std::vector<CodeRange> ranges;
};
extern const std::vector<FileCodes> file_codes;

// The code of every record of a file, in record order.
std::vector<unsigned> record_codes(const FileCodes& file);

// Where the glyph of a Big5 code lies: the stem of its file ("STDFONT",
// "SPCFONT", "SPCFSUPP") and its record. Found by walking the codes each
// file holds in file order (once, into a table); nullopt for a pair that
// no file holds.
struct RecordPlace {
    const char* stem;
    int record;
};
std::optional<RecordPlace> big5record(int lead, int trail);

// Paints an 8-pixel strip of `rows` bytes, top first, bit 7 leftmost, as
// putstrip promises: only a strip of 3 to 47 rows whose left and top lie
// on the screen and whose right column fits; rows below 479 are dropped;
// set bits take colour & 15, clear bits leave the screen alone.
void paint_strip(platform::Framebuffer& screen, const std::uint8_t* strip, int rows, int x, int y,
                 unsigned colour);

// Paints record `record` of a font file with its top-left pixel at (x, y):
// each 8-column strip as paint_strip paints it, so that a strip off the
// screen is left out whole. A strip's left edge is x + 8k in 16 bits, as
// the painters keep it. Bytes past the end of the file count as 0.
void paint_record(platform::Framebuffer& screen, const FontFileInfo& file, const std::string& filebytes, int record,
                  int x, int y, std::uint8_t colour);

// One glyph of a line as a test expects it: a single-byte character, or a
// Big5 code (lead, trail), with its left edge.
struct Glyph {
    bool wide;
    int lead;  // the character byte of a single-byte glyph
    int trail; // unused for a single-byte glyph
    int left;
};
inline Glyph narrow(int byte, int left) { return {false, byte, 0, left}; }
inline Glyph wide(int lead, int trail, int left) { return {true, lead, trail, left}; }

// "TOVA 中文點陣字型顯示─範例測試！" in Big5: five single-byte characters,
// then fourteen double-byte ones. The demo's first line; the writers'
// tests draw it too.
inline const std::string big5sample = "TOVA \xA4\xA4\xA4\xE5\xC2\x49\xB0\x7D\xA6\x72\xAB\xAC\xC5\xE3\xA5\xDC"
                                      "\xA2\x77\xBD\x64\xA8\xD2\xB4\xFA\xB8\xD5\xA1\x49";

// The sample's glyphs as the writers place them from x with gap 1 in the
// set of `dots`: a single-byte cell is 13 (24 dots) or 9 (15 dots) wide
// with its gap, a double-byte one 26 or 18.
std::vector<Glyph> big5sample_glyphs(int dots, int x);

// Paints the glyphs in order on row y in the set of `dots` (24 or 15); a
// Big5 code that no file holds paints nothing.
void paint_line(platform::Framebuffer& screen, const FontDrive& fonts, int dots, const std::vector<Glyph>& glyphs,
                int y, std::uint8_t colour);

} // namespace testsupport
