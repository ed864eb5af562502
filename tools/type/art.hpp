#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ansi/cell.hpp"
#include "ansi/painter.hpp"
#include "tools/type/screenfiles.hpp"

// BBS art as big5vga-type --ansi draws it: the text runs through the ANSI
// screen engine (ansi/) on a screen of 80x24 cells at 15 dots, 53x20 at
// 24, and the rows that scroll off its top and the rows of its last screen
// become the pictures.
namespace typetool {

// The record art files end with, after their Ctrl+Z (the SAUCE
// convention), as far as this program reads it:
//
//   offset  size  content
//   0       5     "SAUCE"
//   5       2     version, "00"
//   7       35    title     } space- or NUL-padded
//   42      20    author    }
//   62      20    group     }
//   82      8     date, CCYYMMDD
//   90      4     the file's size without the record
//   94      1     data type: 1 characters (ASCII, ANSI art ...)
//   95      1     file type: 0 ASCII, 1 ANSi, 2 ANSiMation among characters
//   96      8     four type-dependent words (columns, rows ...)
//   104     1     comment lines in a block before the record
//   105     1     flags: bit 0 for characters, iCE colours (no blink)
//   106     22    font name
struct Sauce {
    std::string title, author, group; // padding dropped, as the bytes came
    bool ice = false;
};
inline constexpr std::size_t sauce_bytes = 128;

// The record at the end of bytes (the last bytes of a file), if they end
// with one.
std::optional<Sauce> read_sauce(std::string_view bytes);

// The tallest whole image, in rows of cells: 48000 pixels at 15 dots,
// 72000 at 24.
inline constexpr std::size_t largest_image_rows = 3000;

// The pictures of one run, made from the rows of the text in order.
// Either one image of every row (up to largest_image_rows; the rows past
// it are left out and counted), written when the text ends; or, with
// screens, a screen of rows_per_screen rows at a time, each painted into
// the framebuffer and handed to the files as soon as the next row shows it
// is not the last.
class ArtPictures {
public:
    ArtPictures(const ansi::Look& look, bool screens, int columns, int rows_per_screen, ScreenFiles& files);

    // The next row of the text (one that scrolled off the top). False with
    // one line in *error once a screen cannot be written.
    bool add(std::span<const ansi::Cell> row, std::string* error);
    // Ends the text with the last screen's rows (those down to the lowest
    // used, at least one row in all) and writes what is left. look may
    // change by then for a whole image (a record at the end asking for iCE
    // colours); screens already handed over keep theirs.
    bool finish(std::span<const ansi::Cell> cells, int used_rows, const ansi::Look& look, std::string* error);

    std::size_t rows() const { return rows_; }          // rows of the text
    std::size_t left_out() const { return left_out_; } // past the largest image
    // Whether screens were handed over before the end.
    bool screens_written() const { return pages_written_ != 0; }

    // Characters drawn as boxes, having no glyph (ansi::Boxes), and where
    // the first was: its row of the text and column, from 1.
    struct Boxed {
        std::size_t count = 0;
        std::size_t row = 0;
        int column = 0;
    };
    const Boxed& boxed() const { return boxed_; }

private:
    bool flush_held(std::string* error);
    std::size_t rows_kept() const { return kept_.size() / static_cast<std::size_t>(columns_); }
    void paint_band(std::size_t first, std::size_t count);

    ansi::Look look_;
    bool screens_;
    int columns_;
    int rows_per_screen_;
    ScreenFiles& files_;
    std::vector<ansi::Cell> kept_; // rows of cells, columns_ a row
    bool page_held_ = false;       // kept_ holds a whole screen, not yet known not to be the last
    std::size_t rows_ = 0;
    std::size_t left_out_ = 0;
    std::size_t pages_written_ = 0;
    Boxed boxed_;
};

} // namespace typetool
