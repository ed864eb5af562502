#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {
struct Framebuffer;
}

namespace typetool {

// Pixels from one line's top to the next: 24 for the 24-dot set, 16 for
// the 15-dot set, whose glyphs are 15 rows tall.
int line_height(int dots);

// How many lines one screen takes when its first line starts at row y: as
// many as have their glyphs' bottom row on the screen (row 479 at most), and
// always at least one, whose glyphs are then cut off at the bottom.
std::size_t lines_per_screen(int dots, int y);

// How many screens lines take: at least one, so that an empty input still
// gives a (blank) picture.
std::size_t screen_count(std::size_t lines, std::size_t per_screen);

// The file of screen number (from 1) of count: path itself for a single
// screen, else path with "-number" before its extension ("screen.png" ->
// "screen-2.png", "out/shot" -> "out/shot-2"). A dot that starts the file
// name begins no extension.
std::string screen_path(const std::string& path, std::size_t number, std::size_t count);

// Writes the screens of one run so that each file is whole and a failure
// leaves none of them: a single screen goes straight to its path (written
// under a temporary name and renamed); several are first written into a
// private directory beside path and moved into place once the last one is
// written. Anything unfinished is removed by the destructor. (Only a
// rename that fails midway, which the directory's being beside them all but
// rules out, leaves the files moved before it.)
class ScreenFiles {
public:
    ScreenFiles(std::string path, std::size_t count);
    ~ScreenFiles();
    ScreenFiles(const ScreenFiles&) = delete;
    ScreenFiles& operator=(const ScreenFiles&) = delete;

    // Saves the next screen. On failure returns false with one line in *error.
    bool add(const platform::Framebuffer& screen, std::string* error);

    // Moves the screens into place once all count are added. On failure
    // returns false with one line in *error.
    bool finish(std::string* error);

private:
    std::string path_;
    std::size_t count_;
    std::string staging_;            // the private directory, once made
    std::vector<std::string> staged_; // files written into it
};

} // namespace typetool
