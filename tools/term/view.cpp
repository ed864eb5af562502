/*
 * Turns the screen's state into pixels, repainting no more than the rows or cells that need it.
 * Changes gather as flags in dirty_ and status_dirty_, or in the screen's own row marks; paint
 * reads them, draws through paint_row, clears them and leaves bands of pixel rows for take_bands.
 * Scrollback and screen are read as one run of lines, with back_ saying how far above the live
 * position the view begins, so painting, selecting and link text all go through shown_row and
 * shown_characters. The selection keeps a copy of its cells, and paint drops it once they differ.
 */
#include "tools/term/view.hpp"

#include <algorithm>

#include "font/uaofont.hpp"
#include "platform/screen/framebuffer.hpp"
#include "text/report.hpp"

namespace termtool {
namespace {

// The status line's colours: black on grey, as a DOS Chinese system's
// bottom line; the part on the right in blue.
constexpr std::uint8_t status_foreground = 0;
constexpr std::uint8_t status_right_foreground = 1;
constexpr std::uint8_t status_background = 7;

// The cursor: an underline of its cell's last two pixel rows.
constexpr int cursor_first_row = 14;

// The first cell of the character that covers column c of row.
int character_start(std::span<const ansi::Cell> row, int c)
{
    // Characters are found by walking from column 0, because a cell alone does not tell whether it
    // is a first or a second half. With a pair in columns 0 and 1, asking for column 1 stops at 0,
    // since 0 + 2 passes 1.
    int start = 0;
    while (start < c) {
        const int width = ansi::pairs_at(row, start) ? 2 : 1;
        if (start + width > c)
            break;
        start += width;
    }
    return start;
}

// The last cell of the character that covers column c of row.
int character_end(std::span<const ansi::Cell> row, int c)
{
    const int start = character_start(row, c);
    return ansi::pairs_at(row, start) ? start + 1 : start;
}

bool before(const CellPlace& a, const CellPlace& b)
{
    return a.row != b.row ? a.row < b.row : a.column < b.column;
}

} // namespace

View::View(const ansi::Look& look, bool utf8)
    : look_(look), utf8_(utf8), screen_(columns, rows, ansi::LineFeed::terminal)
{
    screen_.set_utf8(utf8);
    // Both callbacks hold this, so the View has to stay at the address where it was built.
    screen_.on_scroll_off = [this](std::span<const ansi::Cell> row, std::span<const ansi::Character> characters) {
        scrolled_off(row, characters);
    };
    screen_.on_clear_saved_lines = [this] { clear_scrollback(); };
    touch_all();
}

void View::scrolled_off(std::span<const ansi::Cell> row, std::span<const ansi::Character> characters)
{
    // In UTF-8 mode scrollback_characters_ grows and turns over in step with scrollback_;
    // shown_characters uses one index for both.
    if (scrollback_.size() < scrollback_lines) {
        scrollback_.emplace_back();
        if (utf8_)
            scrollback_characters_.emplace_back();
        if (back_ != 0)
            ++back_; // the view stays on the lines it shows
    } else {
        // Full: the oldest line's cells take the new one, no allocation.
        scrollback_.push_back(std::move(scrollback_.front()));
        scrollback_.pop_front();
        if (utf8_) {
            scrollback_characters_.push_back(std::move(scrollback_characters_.front()));
            scrollback_characters_.pop_front();
        }
    }
    std::vector<ansi::Cell>& line = scrollback_.back();
    line.assign(row.begin(), row.end());
    // Stored lines are padded to the full width, as the selection and blink loops index them by
    // column without asking their size.
    line.resize(columns);
    if (utf8_) {
        std::vector<ansi::Character>& text = scrollback_characters_.back();
        text.assign(characters.begin(), characters.end());
        text.resize(columns);
    }
    back_ = std::min(back_, scrollback_.size());
}

void View::clear_scrollback()
{
    scrollback_.clear();
    scrollback_.shrink_to_fit();
    scrollback_characters_.clear();
    scrollback_characters_.shrink_to_fit();
    if (back_ != 0) {
        // back_ goes to 0 before select_none, which looks up shown rows: with the lines gone, size
        // minus back_ would wrap round in shown_line.
        back_ = 0;
        select_none();
        touch_all();
    }
}

void View::page_back() { scroll_back(rows); }

void View::page_forward() { scroll_forward(rows); }

void View::scroll_back(int lines)
{
    // Stops at the oldest line. lines must not be negative, as it is cast to an unsigned count.
    const std::size_t next = std::min(back_ + static_cast<std::size_t>(lines), scrollback_.size());
    if (next != back_) {
        back_ = next;
        touch_all();
    }
}

void View::scroll_forward(int lines)
{
    const auto count = static_cast<std::size_t>(lines);
    // Compared before subtracting, since the unsigned difference would wrap: 10 lines back and 24
    // forward gives 0, the live screen.
    const std::size_t next = back_ > count ? back_ - count : 0;
    if (next != back_) {
        back_ = next;
        touch_all();
    }
}

void View::to_live()
{
    if (back_ != 0) {
        back_ = 0;
        touch_all();
    }
}

// Each column gives one byte and rows have no separator, so an offset maps straight back to a
// cell: 165 is row 2, column 5. Anything that is not plain ASCII must therefore still fill its
// place.
std::string View::link_text() const
{
    std::string text;
    text.reserve(static_cast<std::size_t>(rows * columns));
    for (int r = 0; r < rows; ++r) {
        // A UTF-8 screen's characters are what was written; its cells hold
        // the Big5 glyphs they are drawn with.
        const std::span<const ansi::Character> written = shown_characters(r);
        if (!written.empty()) {
            for (int c = 0; c < columns; ++c) {
                const char32_t code =
                    c < static_cast<int>(written.size()) ? written[static_cast<std::size_t>(c)].code : U' ';
                text.push_back(code > 0 && code < 0x80 ? static_cast<char>(code) : '\x80');
            }
            continue;
        }
        const std::span<const ansi::Cell> row = shown_row(r);
        for (int c = 0; c < columns; ++c) {
            const bool cell = c < static_cast<int>(row.size());
            if (cell && ansi::pairs_at(row, c)) {
                text += "\x80\x80";
                ++c;
                continue;
            }
            const std::uint8_t byte = cell ? row[static_cast<std::size_t>(c)].byte : ' ';
            // A line-drawing cell may hold an ASCII byte but is not shown as that letter, so it
            // must not pass for text.
            const bool drawing = cell && (row[static_cast<std::size_t>(c)].flags & ansi::cellflag::line_drawing);
            text.push_back(byte >= 0x80 || drawing ? '\x80' : static_cast<char>(byte));
        }
    }
    return text;
}

std::size_t View::shown_line(int r) const { return scrollback_.size() - back_ + static_cast<std::size_t>(r); }

std::span<const ansi::Cell> View::shown_row(int r) const
{
    const std::size_t line = shown_line(r);
    if (line < scrollback_.size())
        return scrollback_[line];
    return screen_.row(static_cast<int>(line - scrollback_.size()));
}

std::span<const ansi::Character> View::shown_characters(int r) const
{
    if (!utf8_)
        return {};
    const std::size_t line = shown_line(r);
    if (line < scrollback_.size())
        return scrollback_characters_[line];
    return screen_.characters(static_cast<int>(line - scrollback_.size()));
}

void View::select_from(CellPlace place)
{
    // The old selection's rows are marked for repainting before its places are overwritten.
    select_none();
    selection_ = Selection{place, place, {}, {}, {}};
    remember_selected_cells();
    dirty_[static_cast<std::size_t>(place.row)] = true;
}

void View::select_to(CellPlace place)
{
    if (!selection_ || selection_->end == place)
        return;
    // Takes in the old end as well as the new: with the anchor on row 5 and the end moving from
    // row 10 to 7, rows 8 to 10 must be painted again to lose their reverse.
    const int top = std::min({selection_->anchor.row, selection_->end.row, place.row});
    const int bottom = std::max({selection_->anchor.row, selection_->end.row, place.row});
    selection_->end = place;
    remember_selected_cells();
    for (int r = top; r <= bottom; ++r)
        dirty_[static_cast<std::size_t>(r)] = true;
}

// Cells are stored in one flat run, row by row; drop_changed_selection has to walk them in the
// same order.
void View::remember_selected_cells()
{
    selection_->range = selected_range();
    selection_->cells.clear();
    selection_->characters.clear();
    const auto [from, to] = selection_->range;
    for (int r = from.row; r <= to.row; ++r) {
        const std::span<const ansi::Cell> row = shown_row(r);
        const int first = r == from.row ? from.column : 0;
        const int last = r == to.row ? to.column : columns - 1;
        selection_->cells.insert(selection_->cells.end(), row.begin() + first, row.begin() + last + 1);
        if (utf8_) {
            const std::span<const ansi::Character> text = shown_characters(r);
            selection_->characters.insert(selection_->characters.end(), text.begin() + first,
                                          text.begin() + last + 1);
        }
    }
}

void View::drop_changed_selection()
{
    if (!selection_)
        return;
    // Uses the range saved with the copy, not a new selected_range: changed cells may pair
    // differently, and widened ends would no longer line up with index i.
    const auto [from, to] = selection_->range;
    std::size_t i = 0;
    for (int r = from.row; r <= to.row; ++r) {
        const std::span<const ansi::Cell> row = shown_row(r);
        const int first = r == from.row ? from.column : 0;
        const int last = r == to.row ? to.column : columns - 1;
        const std::span<const ansi::Character> text = shown_characters(r);
        for (int c = first; c <= last; ++c, ++i)
            if (row[static_cast<std::size_t>(c)] != selection_->cells[i] ||
                (utf8_ && text[static_cast<std::size_t>(c)] != selection_->characters[i])) {
                select_none();
                return;
            }
    }
}

void View::select_none()
{
    if (!selection_)
        return;
    const auto [from, to] = selected_range();
    for (int r = from.row; r <= to.row; ++r)
        dirty_[static_cast<std::size_t>(r)] = true;
    selection_.reset();
}

bool View::selection_spans() const { return selection_ && selection_->anchor != selection_->end; }

// Call only while a selection exists. The ends are put in order before widening, so a drag to the
// left works too: a first cell in column 11 of a pair at 10 and 11 moves to 10, and a last cell in
// column 10 moves to 11.
std::pair<CellPlace, CellPlace> View::selected_range() const
{
    CellPlace from = selection_->anchor;
    CellPlace to = selection_->end;
    if (before(to, from))
        std::swap(from, to);
    from.column = character_start(shown_row(from.row), from.column);
    to.column = character_end(shown_row(to.row), to.column);
    return {from, to};
}

bool View::selected(const std::pair<CellPlace, CellPlace>& range, int r, int c) const
{
    const CellPlace here{r, c};
    // Both ends are included, and by reading order the rows between them are covered whole.
    return !before(here, range.first) && !before(range.second, here);
}

void View::set_status(const std::string& left, const std::string& right)
{
    std::array<ansi::Cell, columns> line{};
    for (ansi::Cell& cell : line)
        cell = ansi::Cell{' ', status_foreground, status_background, 0};
    // One blank cell at each end and between the parts; the left part
    // gives way to the right one, never by half a character.
    const std::size_t right_length = std::min<std::size_t>(right.size(), columns - 2);
    // A right part of 10 bytes starts at column 69 and ends at 78, with 79 blank. The left part
    // then has room for 67 bytes in columns 1 to 67, and 68 stays blank.
    const std::size_t right_start = columns - 1 - right_length;
    const std::size_t room = right_start >= 2 ? right_start - 2 : 0;
    std::size_t kept = 0;
    while (kept < std::min(left.size(), room)) {
        const auto byte = static_cast<unsigned char>(left[kept]);
        const std::size_t width = byte >= 0x81 && byte <= 0xFE && kept + 1 < left.size() ? 2 : 1;
        // With room for 67 and 66 bytes kept, a two-byte character would need 68, so it is left
        // out whole.
        if (kept + width > room)
            break;
        kept += width;
    }
    for (std::size_t i = 0; i < kept; ++i)
        line[i + 1].byte = static_cast<std::uint8_t>(left[i]);
    for (std::size_t i = 0; i < right_length; ++i) {
        line[right_start + i].byte = static_cast<std::uint8_t>(right[i]);
        line[right_start + i].foreground = status_right_foreground;
    }
    // Setting the same text again causes no repaint, so this may be called before every paint.
    if (line != status_) {
        status_ = line;
        status_dirty_ = true;
    }
}

void View::touch_all()
{
    dirty_.fill(true);
    status_dirty_ = true;
}

bool View::blinking() const
{
    for (int r = 0; r < rows; ++r)
        for (const ansi::Cell& cell : shown_row(r))
            if (cell.flags & ansi::cellflag::blink)
                return true;
    return false;
}

// Pixel rows, with bottom just past the last one painted.
void View::mark(int top, int bottom) { bands_.push_back(Band{top, bottom}); }

void View::paint_row(int r, int first, int last)
{
    // Works on a copy, so that the swaps below change what is drawn and not the stored cells. The
    // whole row is prepared even when only first to last is drawn.
    std::array<ansi::Cell, columns> cells{};
    const std::span<const ansi::Cell> source = shown_row(r);
    std::copy_n(source.begin(), std::min<std::size_t>(source.size(), columns), cells.begin());
    // Reverse video (DECSCNM) shows every cell as SGR 7 would, and the
    // selection and the cursor then stand out of that.
    if (screen_.modes().reverse_video)
        for (ansi::Cell& cell : cells)
            std::swap(cell.foreground, cell.background);
    if (selection_) {
        const auto range = selected_range();
        for (int c = 0; c < columns; ++c) {
            if (!selected(range, r, c))
                continue;
            ansi::Cell& cell = cells[static_cast<std::size_t>(c)];
            const std::uint8_t foreground = cell.foreground;
            cell.foreground = cell.background;
            // The background keeps three bits, so a bright foreground loses its brightness there:
            // 15 on 1 becomes 1 on 7.
            cell.background = foreground & 7;
        }
    }
    ansi::Look look = look_;
    look.blink_on = blink_on_;
    const int y = r * cell_height;
    const ansi::Boxes boxes = ansi::paint_row(cells, shown_characters(r), y, look, first, last);
    // The font file is asked about last, once a box has really been drawn, and the flag keeps the
    // report to one for this view.
    if (boxes.count != 0 && !boxes_noted_ && !uaofontopen(15)) {
        boxes_noted_ = true;
        platform::report("characters that the eight font files lack show as boxes: c:\\et3\\%s cannot be "
                         "opened (font files from an older big5vga-mkfont, which made only the eight); run "
                         "big5vga-mkfont into their directory again to make it",
                         uaofontfile(15).name);
    }
    // Drawn after the cells, which would cover it, and in the foreground as swapped above, so it
    // also shows on a selected cell. This happens whatever columns were asked for; paint counts on
    // that when the cursor moves within a row.
    if (cursor_drawn_.row == r) {
        const ansi::Cell& cell = cells[static_cast<std::size_t>(cursor_drawn_.column)];
        platform::Framebuffer& screen = platform::framebuffer();
        for (int dy = cursor_first_row; dy < cell_height; ++dy)
            for (int dx = 0; dx < cell_width; ++dx)
                screen.at(cursor_drawn_.column * cell_width + dx, y + dy) = cell.foreground;
    }
    mark(y, y + cell_height);
}

void View::paint(bool blink_on, bool cursor_on)
{
    // Comes before the dirty rows are read, as dropping a selection marks its rows.
    drop_changed_selection();
    if (back_ == 0) {
        for (int r = 0; r < rows; ++r)
            if (screen_.row_changed(r))
                dirty_[static_cast<std::size_t>(r)] = true;
    } else {
        // Paged back, view rows and screen rows do not match, so one changed row repaints the
        // whole view. Either way the changes are read before clear_changes wipes them.
        for (int r = 0; r < rows; ++r)
            if (screen_.row_changed(r))
                dirty_.fill(true);
    }
    screen_.clear_changes();

    // The cursor, where it is to be drawn now; the rows it leaves and
    // enters are painted again.
    CellPlace cursor{-1, -1};
    if (back_ == 0 && cursor_on && screen_.modes().cursor_visible)
        cursor = CellPlace{screen_.cursor_row(), screen_.cursor_column()};
    const CellPlace old_cursor = cursor_drawn_;
    // Set before any row is painted, because paint_row draws the cursor from it: the old cell is
    // then painted without its underline. The row -1 of a hidden cursor matches no row.
    cursor_drawn_ = cursor;

    const bool blink_changed = blink_on != blink_on_;
    blink_on_ = blink_on;
    for (int r = 0; r < rows; ++r) {
        if (dirty_[static_cast<std::size_t>(r)]) {
            paint_row(r, 0, columns - 1);
            continue;
        }
        if (blink_changed) {
            const std::span<const ansi::Cell> row = shown_row(r);
            for (int c = 0; c < columns; ++c) {
                if (!(row[static_cast<std::size_t>(c)].flags & ansi::cellflag::blink))
                    continue;
                // Neighbouring blinking cells are painted in one call, and c then jumps to the end
                // of the run.
                int end = c;
                while (end + 1 < columns && (row[static_cast<std::size_t>(end) + 1].flags & ansi::cellflag::blink))
                    ++end;
                paint_row(r, c, end);
                c = end;
            }
        }
        if (old_cursor != cursor) {
            if (old_cursor.row == r)
                paint_row(r, old_cursor.column, old_cursor.column);
            // A move from column 5 to 6 of one row needs a single call: painting column 5 wipes
            // the old underline and draws the new one at 6. A second call is needed only when the
            // rows differ.
            if (cursor.row == r && old_cursor.row != r)
                paint_row(r, cursor.column, cursor.column);
        }
    }
    dirty_.fill(false);

    if (status_dirty_) {
        ansi::Look look = look_;
        // The status line does not follow the blink phase, so a change of phase need not repaint
        // it.
        look.blink_on = true;
        ansi::paint_row(status_, status_top, look);
        mark(status_top, status_top + cell_height);
        status_dirty_ = false;
    }
}

std::vector<Band> View::take_bands()
{
    // One row may have been marked several times in a paint. Sorted by top, overlapping or
    // touching bands join: 16-32 and 32-48 become 16-48, while 0-16 and 48-64 stay apart.
    std::sort(bands_.begin(), bands_.end(), [](const Band& a, const Band& b) { return a.top < b.top; });
    std::vector<Band> joined;
    for (const Band& band : bands_) {
        if (!joined.empty() && band.top <= joined.back().bottom)
            joined.back().bottom = std::max(joined.back().bottom, band.bottom);
        else
            joined.push_back(band);
    }
    bands_.clear();
    return joined;
}

} // namespace termtool
