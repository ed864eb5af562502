#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ansi/cell.hpp"
#include "ansi/characters.hpp"
#include "ansi/parser.hpp"

// Events to cells: the cursor, the pen, the cells, the saved cursor, the
// scroll margins, the tab stops and the modes of a terminal screen of
// columns x rows, knowing nothing of pixels. What it carries out is listed
// at the top of screen.cpp: what BBS art and servers send, and every
// string capability of terminfo's "screen" entry.
//
// Writing follows terminals: a character written in the last column leaves
// the wrap pending until the next character (so a row of exactly the
// screen's width and a CR LF make no blank row); a Big5 lead byte written
// in the last column waits for the next byte, and when that completes a
// character both go to the next row (a colour change between them waits
// too). Erases, inserts, deletes and scrolls fill with the current
// background. In a file, C0 bytes other than BS, HT, LF, CR, CAN and SUB,
// and DEL, are characters (their code page 437 glyphs), as art viewers
// show them; in a terminal they are carried out or ignored.
namespace ansi {

// What LF and SUB mean. In a file, LF also returns to the first column
// and SUB (Ctrl+Z) ends the text, as art viewers have it. In a terminal,
// LF only moves down (the pseudo-terminal adds the CR) and SUB cancels a
// sequence and draws nothing.
enum class LineFeed { file, terminal };

struct Modes {
    bool autowrap = true;        // DECAWM ?7
    bool application_cursor = false; // DECCKM ?1
    bool cursor_visible = true;  // ?25
    bool bracketed_paste = false; // ?2004
    bool alternate = false;      // ?1049, ?1047, ?47: the second screen is shown
    bool insert = false;         // IRM 4: characters push the rest of the row right
    bool origin = false;         // DECOM ?6: rows counted from the top margin
    bool application_keypad = false; // ESC = (ESC > ends it)
    bool reverse_video = false;      // DECSCNM ?5: the whole screen is shown reversed
    // The mouse reports asked for, as xterm numbers its modes: 0 none, 9
    // presses (X10), 1000 presses and releases, 1002 and motion with a
    // button held, 1003 and any motion. Setting one replaces the others;
    // resetting any ends them.
    int mouse_tracking = 0;
    // How reports are written: 0 the default (ESC [ M and three bytes),
    // 1006 SGR, 1015 decimal.
    int mouse_encoding = 0;

    friend bool operator==(const Modes&, const Modes&) = default;
};

// Sequences skipped, and the first of them as it came and where.
struct Skipped {
    std::size_t count = 0;
    std::string first; // e.g. "ESC[8;30;100t"
    Place where;
};

class Screen : private Parser::Handler {
public:
    // tab_width: the first tab stops, every this many columns; 0 sets none
    // and, in a file, makes HT a character of its own.
    Screen(int columns, int rows, LineFeed line_feed, int tab_width = 8);
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // Whether Big5 lead bytes wait in the last column for the byte that
    // completes them (on by default); off for code page 437 art, where
    // every byte is a character of its own.
    void set_double_byte(bool on) { double_byte_ = on; }
    // Whether the bytes are UTF-8 as a program in a UTF-8 locale writes
    // it: each character takes the cells the program counts for it and is
    // drawn as ansi/characters.hpp has it, and every cell keeps the
    // characters written there (characters()). Off by default; set before
    // the first bytes. Malformed bytes show as '?'.
    void set_utf8(bool on);

    // Interprets the next bytes of the stream (see Parser::feed for columns).
    void feed(std::string_view bytes, std::span<const std::uint32_t> columns = {});
    // Ends the stream: a sequence left open is skipped.
    void finish();
    // The modes, pen, margins, character sets and saved cursors as a new
    // screen has them, its text kept, for a new stream on the same screen
    // (a command run again): the main screen is shown again (the cursor
    // back where the alternate one was entered from, when it was saved),
    // a sequence begun is forgotten, and the cursor goes to the start of
    // the next row unless it is at a row's start already.
    void reset_modes();
    // Whether SUB has ended a file: later bytes are not looked at.
    bool ended() const;

    int columns() const;
    int rows() const;
    // The shown screen's cells (the alternate one while it is on), a row
    // at a time: the rows are not one block, nor in order, in memory.
    std::span<const Cell> row(int r) const;
    const Cell& at(int r, int column) const;
    // The Characters of row r of the shown screen, one a cell; empty unless
    // the screen reads UTF-8.
    std::span<const Character> characters(int r) const;
    int cursor_row() const;
    int cursor_column() const; // 0 to columns - 1
    const Modes& modes() const;

    // Each row that scrolls off the top of the main screen, oldest first
    // (not called on the alternate screen, nor within margins below row 0),
    // with its Characters (empty unless the screen reads UTF-8).
    std::function<void(std::span<const Cell>, std::span<const Character>)> on_scroll_off;
    // ED 3 (CSI 3 J): the lines kept from what scrolled off are to be
    // forgotten, as xterm forgets them; the screen itself stays.
    std::function<void()> on_clear_saved_lines;
    // Answers to reports (DSR 5n and 6n, DA c), to be written back to whoever
    // sent the bytes; unset in a file, where nobody reads them.
    std::function<void(std::string_view)> on_answer;
    // The title an OSC 0, 1 or 2 string sets; unset in a file.
    std::function<void(std::string_view)> on_title;
    // BEL in a terminal.
    std::function<void()> on_bell;

    // Rows changed since the last clear_changes(), for painting only them.
    bool row_changed(int r) const;
    void clear_changes();
    // The lowest row of the shown screen anything was written to, or
    // erased in a background other than black, since it was made (rows
    // that scroll move it with them), -1 when none: where a whole article
    // ends.
    int lowest_row_used() const;

    const Skipped& skipped() const;
    // Whether any cell was written blinking.
    bool blink_seen() const;

private:
    struct Pen {
        std::uint8_t foreground = 7; // VGA colour, 8-15 from SGR 90-97
        std::uint8_t background = 0; // VGA colour, 8-15 from SGR 100-107
        bool bold = false, dim = false, standout = false, reverse = false;
        bool blink = false, conceal = false, underline = false;
    };
    struct Saved {
        bool set = false;
        int row = 0, column = 0;
        bool pending_wrap = false;
        Pen pen;
        bool line_drawing[2] = {false, false};
        int shift = 0;
        bool origin = false;
    };
    // The rows of cells in the order they were first laid out; order gives,
    // for each row of the screen from the top, the place of its cells, so
    // that a scroll moves rows' places and not their cells.
    struct Buffer {
        std::vector<Cell> cells;
        std::vector<Character> characters; // UTF-8 only: one a cell
        std::vector<int> order;            // rows_ places
        int lowest = -1;
        std::size_t start(int r, int columns) const
        {
            return static_cast<std::size_t>(order[static_cast<std::size_t>(r)]) * static_cast<std::size_t>(columns);
        }
    };

    // Parser::Handler
    void print(std::uint8_t byte) override;
    void print_run(const std::uint8_t* bytes, std::size_t count) override;
    void execute(std::uint8_t control) override;
    void dispatch(const Sequence& sequence) override;
    void cancelled(const Sequence& sequence) override;

    bool escape(const Sequence& s);
    bool control(const Sequence& s);
    bool graphic_rendition(const Sequence& s);
    bool set_modes(const Sequence& s, bool on);
    void skip(const Sequence& s);

    Buffer& shown() { return modes_.alternate ? alternate_ : main_; }
    const Buffer& shown() const { return modes_.alternate ? alternate_ : main_; }
    Cell& cell(int r, int column)
    {
        Buffer& b = shown();
        return b.cells[b.start(r, columns_) + static_cast<std::size_t>(column)];
    }
    Cell styled(std::uint8_t byte) const;
    void pen_changed(); // pen_cell_ made again from pen_
    Cell blank() const;
    void write(const Cell& c);
    void release_held();
    void utf8_byte(std::uint8_t byte);
    void utf8_cut();
    void put_character(char32_t code);
    void place(const Cell* cells, const Character* characters, int count);
    void join(char32_t mark);
    void unpair_at(int column);
    Character* characters_at(int r, int column)
    {
        Buffer& b = shown();
        return &b.characters[b.start(r, columns_) + static_cast<std::size_t>(column)];
    }
    bool trail_at_cursor(std::uint8_t byte) const;
    void used(int r);
    void erased(int r, int first, int last);
    void erase_rows(int first, int last);
    void line_feed();
    void new_line();
    void index();
    void reverse_index();
    void scroll_up(int top, int bottom, int count, bool history);
    void scroll_down(int top, int bottom, int count);
    void move_to(int r, int column);
    void tab_forward(int count);
    void tab_back(int count);
    void save_cursor(Saved* to) const;
    void restore_cursor(const Saved& from);
    void switch_screen(bool alternate, bool clear);
    void reset();
    void changed_all();

    int columns_, rows_;
    LineFeed line_feed_;
    int tab_width_;
    bool double_byte_ = true;
    Parser parser_;
    Buffer main_, alternate_;
    std::vector<bool> tabs_;
    std::vector<std::uint8_t> changed_; // a byte a row, not vector<bool>'s bits: set on every write
    int row_ = 0, column_ = 0;
    bool pending_wrap_ = false; // a character was written in the last column: the wrap waits
    Pen pen_;
    Cell pen_cell_; // a cell written now, its byte aside
    bool line_drawing_[2] = {false, false}; // G0, G1
    int shift_ = 0;                         // 0: G0 (SI), 1: G1 (SO)
    int top_ = 0, bottom_ = 0;              // scroll margins, rows included
    Modes modes_;
    Saved saved_;           // ESC 7
    Saved saved_alternate_; // ?1049
    Saved saved_position_;  // ESC [ s
    // A lead byte written in the last column, waiting for the next byte:
    // with one that completes it, the character goes whole to the next row.
    bool held_ = false;
    Cell held_cell_;
    bool ended_ = false;
    bool blink_seen_ = false;
    Skipped skipped_;
    // UTF-8: the bytes of a character begun (print() hands every character
    // byte to utf8_byte), and what each character shows.
    bool utf8_ = false;
    char32_t partial_code_ = 0;
    std::uint8_t partial_length_ = 0;                 // bytes of it so far, 0 when none
    std::uint8_t partial_needed_ = 0;                 // bytes it takes
    std::uint8_t next_low_ = 0x80, next_high_ = 0xBF; // the range of the next byte
    Drawings drawings_;
};

} // namespace ansi
