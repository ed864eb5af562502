#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace fontexport {

// The eight font files: bare arrays of fixed-size records, no header.
//
//   file         cell     advance  record  records  what record n holds
//   STDFONT.24   24 x 24  24       72      13094    font index 0x8800 + n
//   SPCFONT.24   24 x 24  24       72      408      font index 0x8400 + n
//   SPCFSUPP.24  24 x 24  24       72      365      font index 0x8001 + n
//   ASCFONT.24   16 x 24  12       48      256      character byte n
//   STDFONT.15   16 x 15  16       30      13094    as STDFONT.24
//   SPCFONT.15   16 x 15  16       30      408      as SPCFONT.24
//   SPCFSUPP.15  16 x 15  16       30      365      as SPCFSUPP.24
//   ASCFONT.15    8 x 15   8       15      256      character byte n
//
// A record's rows run top to bottom, each row's bytes left to right, bit 7
// of a byte its leftmost pixel.
struct FileShape {
    const char* name;
    const char* stem; // "STDFONT", "SPCFONT", "SPCFSUPP", "ASCFONT"
    int dots;         // 24 or 15
    bool wide;        // double-byte
    int width, height, advance;
    int records;
    std::uint16_t first; // font index of record 0 of a double-byte file
    int rowbytes() const { return width / 8; }
    int recordbytes() const { return rowbytes() * height; }
};

inline constexpr std::array<FileShape, 8> file_shapes{{
    {"STDFONT.24", "STDFONT", 24, true, 24, 24, 24, 13094, 0x8800},
    {"SPCFONT.24", "SPCFONT", 24, true, 24, 24, 24, 408, 0x8400},
    {"SPCFSUPP.24", "SPCFSUPP", 24, true, 24, 24, 24, 365, 0x8001},
    {"ASCFONT.24", "ASCFONT", 24, false, 16, 24, 12, 256, 0},
    {"STDFONT.15", "STDFONT", 15, true, 16, 15, 16, 13094, 0x8800},
    {"SPCFONT.15", "SPCFONT", 15, true, 16, 15, 16, 408, 0x8400},
    {"SPCFSUPP.15", "SPCFSUPP", 15, true, 16, 15, 16, 365, 0x8001},
    {"ASCFONT.15", "ASCFONT", 15, false, 8, 15, 8, 256, 0},
}};

// One font file as read.
struct SourceFile {
    const FileShape* shape = nullptr;
    std::string path;                // the host path it was read from
    std::vector<std::uint8_t> bytes; // exactly records * record bytes
    bool blank(int record) const;
    const std::uint8_t* record(int record) const
    {
        return bytes.data() + static_cast<std::size_t>(record) * static_cast<std::size_t>(shape->recordbytes());
    }
};

// The four files of one set, in the order STDFONT, SPCFONT, SPCFSUPP, ASCFONT.
struct SourceSet {
    int dots = 0;
    std::array<SourceFile, 4> files;
};

// The entry of dir named name but for ASCII case: an exact match wins,
// else the smallest of the names that match, so that the choice does not
// depend on the order of the directory. Empty when there is none.
std::string findentry(const std::string& dir, const std::string& name);

// Reads the four files of the set of `dots` (24 or 15) from dir, names
// matched without regard to case. A file shorter than its records reads
// as blank where it ends, as the system reads it; bytes past the last
// record are ignored. Only regular files are read (a FIFO or a device is
// never opened for reading, so nothing blocks). On failure returns false
// and sets *error to one line, "PATH: reason".
bool readset(const std::string& dir, int dots, SourceSet* set, std::string* error);

} // namespace fontexport
