#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/shared/charset.hpp"
#include "tools/type/textlines.hpp"

// BBS art: Big5 text coloured and placed by ANSI escape sequences, laid on a
// grid of half-width cells as a DOS terminal with these fonts showed it.
//
// What is understood (anything else that starts with ESC is skipped whole
// and counted):
//   ESC [ n;... m   SGR: 0 reset, 1 bold (bright foreground), 22 not bold,
//                   5 and 6 blink (drawn steady), 7 reverse, 27 not
//                   reverse, 30-37 and 39 foreground, 40-47 and 49
//                   background; empty is 0. A parameter outside these is
//                   ignored and the sequence counted; 38 and 48 end the
//                   sequence there, as their arguments are no SGR codes.
//   ESC [ n C       forward n columns (empty or 0: 1), at most to the last
//   ESC [ n D       back n columns, at most to the first
//   ESC [ r;c H     to row r, column c of the page the cursor is on, from 1
//                   (empty or 0: 1; past the grid: its last row or column)
//   ESC [ n K       erase to the end of the line (0), from its start (1) or
//                   the whole line (2), cursor included, in the current
//                   background
//   ESC [ n J       the same for the page; 2 also moves the cursor home
//   CR              to the first column
//   LF              to the first column of the next row
//   HT              to the next tab stop, at most to the last column
//   SUB (0x1A)      the end of the text: DOS's end-of-file mark, after
//                   which art files carry a record of their own
// Every other byte is a character: a Big5 lead byte with the next character
// byte is one double-byte character over two cells, even with sequences
// between them (a change of colour there colours its halves apart); else a
// byte is a single-byte character in one cell.
//
// Colours: ANSI's order (black, red, green, yellow, blue, magenta, cyan,
// white) on the VGA colour numbers 0 4 2 6 1 5 3 7; the default is 7 on 0,
// the light grey of DOS's text screen. Bold adds 8 to the foreground.
// Reverse swaps foreground and background before bold, so the bright bit
// stays with whatever is drawn as the foreground, as in DOS's attribute byte;
// the background is never bright.
//
// A character that would start at or past the grid's right edge is cut, and
// so is the right half of a double-byte character in the last column. A
// line feed below the last row starts a new page once something is put on
// it (so the line feed ending a file's last row makes no empty page);
// pages skipped whole in between are blank.
namespace typetool {

// The grid of a font set: 8x16-pixel cells, 80 columns and 24 rows for the
// 15-dot set; 12x24, 53 columns and 20 rows, all that 640x480 holds, for the
// 24-dot set.
struct AnsiGrid {
    int cell_width;
    int cell_height;
    int columns;
    int rows;
};
AnsiGrid ansi_grid(int dots);

// One half-width cell. A blank cell shows only its background.
struct AnsiCell {
    enum class Kind : std::uint8_t { blank, narrow, left, right };
    Kind kind = Kind::blank;
    std::uint8_t lead = 0;  // narrow: the character; left, right: the Big5 pair
    std::uint8_t trail = 0; // left, right only
    std::uint8_t foreground = 7;
    std::uint8_t background = 0;
};

// The cells of one screen, row by row from the top.
struct AnsiPage {
    AnsiGrid grid;
    std::vector<AnsiCell> cells;

    const AnsiCell& at(int row, int column) const
    {
        return cells[static_cast<std::size_t>(row * grid.columns + column)];
    }
};

// The interpreter: bytes in, pages out.
class AnsiScreen {
public:
    // Called with each page as it is complete; returning false stops the
    // interpretation there.
    using PageDone = std::function<bool(const AnsiPage&)>;

    // tabs: tab stops every this many columns; 0 makes HT a character.
    AnsiScreen(const AnsiGrid& grid, int tabs, PageDone done);

    // Interprets bytes, the next part of the text; LF bytes end its lines.
    // columns, when given, holds the input column of each byte (as for a
    // line converted from UTF-8), for the places counted; else columns are
    // counted in bytes. Returns false once done has returned false.
    bool feed(std::string_view bytes, std::span<const std::uint32_t> columns = {});

    // Ends the text: hands over the last page that anything was put on
    // (the first, blank, when nothing was). Returns what done returns.
    bool finish();

    // Whether SUB has ended the text: later bytes are not looked at.
    bool ended() const { return ended_; }

    // Input lines cut at the grid's right edge, each counted once.
    const Loss& cut() const { return cut_; }
    // Escape sequences skipped, wholly or in part.
    const Loss& skipped() const { return skipped_; }

private:
    enum class State { ground, escape, escape_intermediate, control };
    struct Attributes {
        std::uint8_t foreground = 7; // VGA colour 0-7
        std::uint8_t background = 0; // VGA colour 0-7
        bool bold = false;
        bool reverse = false;
    };

    void byte(std::uint8_t b, std::size_t column);
    void character(std::uint8_t b, std::size_t column);
    void place(const AnsiCell& cell, std::size_t column);
    void flush_lead();
    void control_sequence();
    void select_graphic_rendition(const std::vector<int>& parameters);
    void erase(int from_row, int from_column, int to_row, int to_column);
    bool open_cursor_page();
    void count_skipped();
    void count_cut(std::size_t column);
    AnsiCell coloured(AnsiCell::Kind kind, std::uint8_t lead, std::uint8_t trail) const;
    AnsiCell& cell(int row, int column);

    AnsiGrid grid_;
    int tabs_;
    PageDone done_;
    AnsiPage page_;
    std::size_t page_number_ = 0; // the page held in page_, from 0
    bool stopped_ = false;        // done returned false
    bool ended_ = false;

    std::size_t row_ = 0; // the cursor's row in the whole text, from 0
    int column_ = 0;      // 0 to columns: columns is past the right edge
    Attributes attributes_;

    // A lead byte waiting for its trail, with the colours it came in.
    bool lead_waiting_ = false;
    AnsiCell lead_;
    std::size_t lead_column_ = 0;

    State state_ = State::ground;
    std::string_view::size_type sequence_length_ = 0;
    char sequence_[64]; // the bytes after ESC [, up to the final one
    bool sequence_overflow_ = false;
    std::size_t sequence_column_ = 0; // where its ESC was

    std::size_t line_ = 1;
    std::size_t line_bytes_ = 0; // bytes of this line before the one at hand
    std::size_t cut_line_ = 0;   // the line last counted as cut
    Loss cut_;
    Loss skipped_;
};

// The text of --ansi as it comes: a host file or standard input ("-"),
// one read(2) a piece, so memory stays bounded however long the input (an
// empty read is the end: one Ctrl+D ends typed input). No byte is refused:
// a NUL is a character, and art files carry a record holding NULs after
// their end-of-file mark. UTF-8 is converted to Big5 character by
// character, a byte order mark at the start dropped and a character Big5
// lacks becoming '?'; escape sequences, being ASCII, pass as they are (a
// character can hold none, so UTF-8 has no two-colour characters).
class AnsiInput {
public:
    explicit AnsiInput(bool utf8) : utf8_(utf8) {}
    AnsiInput(const AnsiInput&) = delete;
    AnsiInput& operator=(const AnsiInput&) = delete;

    // Opens path ("-": standard input), and for UTF-8 the converter. On
    // failure false with one line in *error.
    bool open(const std::string& path, std::string* error);

    enum class Got { piece, end, failed };
    // The next piece into *big5. For UTF-8, *columns gets each byte's
    // column in its input line (from 1, in characters); for Big5 it is
    // emptied, the columns being bytes. A read that fails, or UTF-8 that is
    // not well-formed, is Got::failed with one line in *error naming the
    // line and byte (from 1).
    Got next(std::string* big5, std::vector<std::uint32_t>* columns, std::string* error);

    // Characters Big5 lacks, each drawn as '?'.
    const Loss& lacking() const { return lacking_; }

private:
    bool read_piece(std::string* bytes, std::string* error);
    bool convert(std::string_view bytes, bool at_end, std::string* big5, std::vector<std::uint32_t>* columns,
                 std::string* error);

    bool utf8_;
    InputFile input_;
    toolshared::Utf8ToBig5 converter_;
    std::string carry_;      // a UTF-8 character that the last piece cut short
    bool started_ = false;   // past the place of a byte order mark
    bool ended_ = false;
    std::size_t line_ = 1;
    std::size_t line_bytes_ = 0; // bytes of the line before the piece's next
    std::uint32_t column_ = 0;   // characters of the line so far
    Loss lacking_;
};

// Paints a page from the screen's top-left corner, cell by cell, row by
// row: each cell's background filled through a block image, then its glyph
// (fetched from the open font set of dots) painted over it in its
// foreground by that set's glyph painters. A double-byte character whose
// halves share their colours is painted whole; otherwise each half is
// painted apart, the other half's columns masked off. The 24-dot
// single-byte glyph is 16 pixels wide in its 12-pixel cell: its last four
// columns reach into the next cell, whose background then covers them, as
// the terminal's next character did.
void paint_ansi_page(const AnsiPage& page, int dots);

} // namespace typetool
