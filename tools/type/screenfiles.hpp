#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/files/wholefile.hpp"
#include "tools/type/encodepool.hpp"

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

// The screens of one run. Each is encoded as PNG on other threads while
// the next is drawn (an EncodePool), and written in order, whole, on the
// caller's thread as soon as it is encoded; the last add writes them all.
// They are one platform::OutputRun: a run that fails (the destructor comes
// before finish()), or a signal that ends the program, leaves every path as
// it found it.
class ScreenFiles {
public:
    // encoders: threads that encode (0: the caller's thread does).
    explicit ScreenFiles(std::string path, std::size_t encoders = default_encoders())
        : path_(std::move(path)), pool_(encoders)
    {
    }
    ScreenFiles(const ScreenFiles&) = delete;
    ScreenFiles& operator=(const ScreenFiles&) = delete;

    // Takes the next screen (a copy): to path when it is the first and the
    // last, else numbered. Writes every screen encoded by then, waiting
    // for room when the pool holds its most, and for all of them when
    // last. On failure (a screen that cannot be encoded or written, or a
    // second screen when path is standard output, a directory or anything
    // but a regular file or a new name, which cannot be numbered) returns
    // false with one line in *error, and so does every later add.
    bool add(const platform::Framebuffer& screen, bool last, std::string* error);

    // Takes the run's one picture, already encoded (one of any height), to
    // path, written at once. For a run that adds no screens. On failure
    // returns false with one line in *error.
    bool add_picture(std::span<const std::uint8_t> png, std::string* error);

    // Keeps the screens written and removes what an earlier run left beside
    // them: regular files named PATH-N (exactly that, N a whole number)
    // beyond the last one written, and PATH when these screens are
    // numbered, or every PATH-N when there is one. Returns a line naming the screens when there
    // are several ("3 screens: long-1.png ... long-3.png"), else "".
    std::string finish();

private:
    // Writes the oldest screen in the pool, waiting for its encoding.
    bool write_next(std::string* error);

    std::string path_;
    platform::OutputRun run_;
    std::size_t written_ = 0; // screens written; their names are known
    std::string first_written_, last_written_;
    std::deque<std::string> queued_; // the files of the screens in the pool
    bool failed_ = false; // a screen could not be written: the run is over
    // Last: destroyed first, so its threads stop before the rest goes.
    EncodePool pool_;
};

} // namespace typetool
