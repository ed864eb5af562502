#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {
struct Framebuffer;
}

namespace typetool {

// Pixels from one line's top to the next: 24 for the 24-dot set, 16 for
// the 15-dot set, whose glyphs are 15 rows tall, and leading more.
int line_height(int dots, int leading = 0);

// How many lines one screen takes when its first line starts at row y: as
// many as have their glyphs' bottom row on the screen (row 479 at most), and
// always at least one, whose glyphs are then cut off at the bottom.
std::size_t lines_per_screen(int dots, int y, int leading = 0);

// The file of screen number (from 1) of count: path itself for a single
// screen, else path with "-number" before its extension ("screen.png" ->
// "screen-2.png", "out/shot" -> "out/shot-2"). A dot that starts the file
// name begins no extension.
std::string screen_path(const std::string& path, std::size_t number, std::size_t count);

// The screens of one run, each written as soon as it is drawn (whole or
// not at all, by platform::write_png). A run that fails removes the screens
// it wrote: the destructor does, unless finish() came first.
class ScreenFiles {
public:
    explicit ScreenFiles(std::string path) : path_(std::move(path)) {}
    ~ScreenFiles();
    ScreenFiles(const ScreenFiles&) = delete;
    ScreenFiles& operator=(const ScreenFiles&) = delete;

    // Writes the next screen: to path when it is the first and the last,
    // else numbered. On failure returns false with one line in *error.
    bool add(const platform::Framebuffer& screen, bool last, std::string* error);

    // Keeps the screens written and removes what an earlier run left beside
    // them: files named PATH-N (exactly that, N a whole number) beyond the
    // last one written, and PATH when these screens are numbered, or every
    // PATH-N when there is one. Returns a line naming the screens when there
    // are several ("3 screens: long-1.png ... long-3.png"), else "".
    std::string finish();

private:
    std::string path_;
    std::vector<std::string> written_;
    bool kept_ = false;
};

} // namespace typetool
