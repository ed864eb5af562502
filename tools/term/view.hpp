#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ansi/cell.hpp"
#include "ansi/characters.hpp"
#include "ansi/painter.hpp"
#include "ansi/screen.hpp"
#include "tools/term/colourtext.hpp"

// What the terminal shows: the command's screen (or, paged back, the lines
// that scrolled off its top), all of it reversed while the command has
// reverse video on, a selection over it in reverse, the cursor, and the
// status line; painted into the framebuffer a changed row at a
// time, so that the window repaints only those.
//
//   pixel rows   0-383   24 text rows of 16 (8x16 cells, 15-dot glyphs)
//              384-463   black
//              464-479   the status line
namespace termtool {

inline constexpr int columns = 80;
inline constexpr int rows = 24;
inline constexpr int cell_width = 8;
inline constexpr int cell_height = 16;
inline constexpr int status_top = 464;
inline constexpr std::size_t scrollback_lines = 2000;

// A cell of the view: row 0-23, column 0-79.
struct CellPlace {
    int row = 0;
    int column = 0;
    friend bool operator==(const CellPlace&, const CellPlace&) = default;
};

// Bands of pixel rows painted since the last call to take_bands, top to
// bottom, for the window to show.
struct Band {
    int top;
    int bottom;
};

class View {
public:
    // look: how cells are painted (cp437 for code page 437); utf8: the
    // command writes UTF-8, read by the screen itself (Screen::set_utf8).
    explicit View(const ansi::Look& look, bool utf8 = false);

    ansi::Screen& screen() { return screen_; }
    const ansi::Screen& screen() const { return screen_; }

    // Paging through the lines that scrolled off: a screenful at a time.
    // While paged back, what comes keeps the view where it is.
    void page_back();
    void page_forward();
    // The same by a number of lines (the wheel's notches).
    void scroll_back(int lines);
    void scroll_forward(int lines);
    void to_live();
    bool paged_back() const { return back_ != 0; }
    std::size_t scrollback_size() const { return scrollback_.size(); }
    // Forgets every line that scrolled off (ED 3 asks it); a view paged
    // back goes live.
    void clear_scrollback();

    // The selection: from where the drag began to where it is now, in
    // reading order, a double-byte character always whole.
    void select_from(CellPlace place);
    void select_to(CellPlace place);
    void select_none();
    bool selecting() const { return selection_.has_value(); }
    // Whether the selection covers more than the cell it began in.
    bool selection_spans() const;
    // Drops the selection when any cell it covers has changed since it was
    // made, as xterm does: what scrolled or was written under it is not
    // what was selected. paint does this first.
    void drop_changed_selection();
    // The selected text, converted by to_utf8 (on a UTF-8 screen, the
    // characters the cells keep), rows joined by newlines, each row's
    // trailing spaces dropped.
    template <typename ToUtf8>
    std::string selected_text(ToUtf8 to_utf8) const;
    // The same as colour text (colourtext.hpp), adding to *simplified
    // each character of two colours copied in one.
    template <typename ToUtf8> std::string selected_colour_text(ToUtf8 to_utf8, int* simplified) const;

    // The status line's text (Big5 or ASCII bytes), painted in its
    // colours; right is right-aligned.
    void set_status(const std::string& left, const std::string& right);

    // Paints into the framebuffer every row that changed since the last
    // paint (the screen's own changes, paging, selection, status, cursor),
    // with blinking glyphs shown when blink_on and a visible cursor drawn
    // when cursor_on. Rows of blinking cells are repainted when blink_on
    // changes, and only their blinking cells.
    void paint(bool blink_on, bool cursor_on);
    // Paints everything again at the next paint.
    void touch_all();
    // Whether any shown cell blinks: blink_on matters.
    bool blinking() const;
    std::vector<Band> take_bands();

    // The cells shown on view row r.
    std::span<const ansi::Cell> shown_row(int r) const;
    // The shown rows one after another, for link_at: ASCII as it is, the
    // halves of a double-byte character and every byte beyond ASCII 0x80.
    std::string link_text() const;
    // Their Characters on a UTF-8 screen; else empty.
    std::span<const ansi::Character> shown_characters(int r) const;

private:
    struct Selection {
        CellPlace anchor;
        CellPlace end;
        // The covered cells as they were when it was made, from
        // selected_range() then, reading order.
        std::pair<CellPlace, CellPlace> range;
        std::vector<ansi::Cell> cells;
        std::vector<ansi::Character> characters; // UTF-8: theirs too
    };
    // View row r as a line of the scrollback followed by the screen: below
    // scrollback_.size() a scrollback line, else a screen row after it.
    std::size_t shown_line(int r) const;
    // The selection's rows joined by newlines, each from
    // line_of(r, first, last) with the columns it covers on row r.
    template <typename LineOf> std::string selected_lines(LineOf line_of) const;
    void remember_selected_cells();
    void scrolled_off(std::span<const ansi::Cell> row, std::span<const ansi::Character> characters);
    // The selection's first and last cell, in reading order, widened to
    // whole characters.
    std::pair<CellPlace, CellPlace> selected_range() const;
    bool selected(const std::pair<CellPlace, CellPlace>& range, int r, int c) const;
    void paint_row(int r, int first, int last);
    void mark(int top, int bottom);

    ansi::Look look_;
    bool utf8_;
    ansi::Screen screen_;
    std::deque<std::vector<ansi::Cell>> scrollback_;
    std::deque<std::vector<ansi::Character>> scrollback_characters_; // UTF-8: one a line of scrollback_
    std::size_t back_ = 0; // lines paged back
    std::optional<Selection> selection_;
    std::array<bool, rows> dirty_{};
    bool status_dirty_ = true;
    std::array<ansi::Cell, columns> status_{};
    bool blink_on_ = true;
    bool boxes_noted_ = false; // the boxes for want of big5vga-uao.15 were told of
    CellPlace cursor_drawn_{-1, -1};
    std::vector<Band> bands_;
};

template <typename LineOf> std::string View::selected_lines(LineOf line_of) const
{
    if (!selection_)
        return {};
    const auto [from, to] = selected_range();
    std::string text;
    for (int r = from.row; r <= to.row; ++r) {
        const int first = r == from.row ? from.column : 0;
        const int last = r == to.row ? to.column : columns - 1;
        if (r != from.row)
            text += '\n';
        text += line_of(r, first, last);
    }
    return text;
}

template <typename ToUtf8>
std::string View::selected_text(ToUtf8 to_utf8) const
{
    return selected_lines([&](int r, int first, int last) {
        std::string line = utf8_ ? ansi::copied_text(shown_row(r), shown_characters(r), first, last)
                                 : to_utf8(shown_row(r), first, last);
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        return line;
    });
}

template <typename ToUtf8>
std::string View::selected_colour_text(ToUtf8 to_utf8, int* simplified) const
{
    return selected_lines([&](int r, int first, int last) {
        const std::span<const ansi::Character> written = shown_characters(r);
        // A UTF-8 screen's characters as they were written.
        const CellsToUtf8 characters = [&](std::span<const ansi::Cell> row, int a, int b) {
            return utf8_ ? ansi::copied_text(row, written, a, b) : to_utf8(row, a, b);
        };
        return colour_line(shown_row(r), first, last, characters, simplified);
    });
}

} // namespace termtool
