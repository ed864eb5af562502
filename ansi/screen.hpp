#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ansi/cell.hpp"
#include "ansi/parser.hpp"

// Events to cells: the cursor, the pen, the cells, the saved cursor, the
// scroll margins, the tab stops and the modes of a terminal screen of
// columns x rows, knowing nothing of pixels.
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
};

// Sequences skipped, and the first of them as it came and where.
struct Skipped {
    std::size_t count = 0;
    std::string first; // e.g. "ESC[8;30;100t"
    Place where;
};

class Screen {
public:
    Screen(int columns, int rows, LineFeed line_feed, int tab_width = 8);

    // Interprets the next bytes of the stream (see Parser::feed for columns).
    void feed(std::string_view bytes, std::span<const std::uint32_t> columns = {});
    // Ends the stream: a sequence left open is skipped.
    void finish();
    // Whether SUB has ended a file: later bytes are not looked at.
    bool ended() const;

    int columns() const;
    int rows() const;
    // The shown screen's cells (the alternate one while it is on).
    std::span<const Cell> row(int r) const;
    const Cell& at(int r, int column) const;
    int cursor_row() const;
    int cursor_column() const; // 0 to columns - 1
    const Modes& modes() const;

    // Each row that scrolls off the top of the main screen, oldest first
    // (not called on the alternate screen, nor within margins below row 0).
    std::function<void(std::span<const Cell>)> on_scroll_off;
    // Answers to reports (DSR 6n, DA c), to be written back to whoever
    // sent the bytes; unset in a file, where nobody reads them.
    std::function<void(std::string_view)> on_answer;

    // Rows changed since the last clear_changes(), for painting only them.
    bool row_changed(int r) const;
    void clear_changes();
    // The lowest row anything was written to or erased on since the
    // screen was made, -1 when none: where a whole article ends.
    int lowest_row_used() const;

    const Skipped& skipped() const;
    // Whether any cell was written blinking.
    bool blink_seen() const;
};

} // namespace ansi
