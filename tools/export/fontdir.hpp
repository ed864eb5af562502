#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "font/fontlayout.hpp"

namespace fontexport {

// One font file as read.
struct SourceFile {
    const FontFileLayout* layout = nullptr;
    std::string path;                // the host path it was read from
    std::vector<std::uint8_t> bytes; // exactly records * record bytes
    bool blank(int record) const;
    const std::uint8_t* record(int record) const
    {
        return bytes.data() + static_cast<std::size_t>(record) * static_cast<std::size_t>(layout->recordbytes);
    }
};

// The four files of one set, in fontlayout's order: STDFONT, SPCFONT,
// SPCFSUPP, ASCFONT; and the set's file of our own for the Big5-UAO codes
// the four lack (font/uaofont.hpp), when the directory has it.
struct SourceSet {
    int dots = 0;
    std::array<SourceFile, 4> files;
    std::optional<SourceFile> uao;

    // The files read, uao last when there is one.
    std::vector<const SourceFile*> all() const
    {
        std::vector<const SourceFile*> read;
        for (const SourceFile& file : files)
            read.push_back(&file);
        if (uao)
            read.push_back(&*uao);
        return read;
    }
};

// Reads the four files of the set of `dots` (24 or 15) from dir, names
// matched without regard to case as DOS paths are (dosfindentry), and its
// file of our own when there is one (fonts of an older big5vga-mkfont lack
// it). A file shorter than its records reads
// as blank where it ends, as the system reads it; bytes past the last
// record are ignored. Only regular files are read: a FIFO or a device is
// refused without waiting on it or reading it. On failure returns false
// and sets *error to one line, "PATH: reason".
bool read_set(const std::string& dir, int dots, SourceSet* set, std::string* error);

} // namespace fontexport
