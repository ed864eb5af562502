#include "ansi/screen.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <numeric>

#include "text/controls.hpp"
#include "text/cp437.hpp"

// What the screen carries out. Parameters are ECMA-48's: an empty or 0
// count is 1, an empty position is 1.
//
//   ESC 7 / ESC 8   save / restore cursor, pen, character sets, origin mode
//   ESC D, E, M     index, next line, reverse index
//   ESC H           tab stop here
//   ESC c           full reset
//   ESC = / ESC >   application / normal keypad
//   ESC ( 0, ESC ) 0   DEC line drawing in G0, G1 (B, A, 1, 2: back to ASCII)
//   ESC # 8         fill the screen with E
//   ESC g, ESC \    flash and a lone string terminator: nothing to do
//   CSI n A B C D   cursor up, down, forward, back (up and down stop at the margins)
//   CSI n E F       next line, previous line, to column 1
//   CSI n G ` / d   column / row (rows in the margins under origin mode)
//                   Under origin mode (? 6) every move, restore and report
//                   keeps the cursor within the scroll margins.
//   CSI r;c H f     position
//   CSI n a e       forward / down (as C and B)
//   CSI n I / Z     forward / back n tab stops
//   CSI n J         erase below (0), above (1), all (2: the cursor goes home,
//                   as ANSI.SYS did), 3 (the saved lines: on_clear_saved_lines)
//   CSI n K         erase right (0), left (1), the row (2)
//   CSI n X @ P     erase, insert, delete characters
//   CSI n L M       insert, delete rows (within the margins)
//   CSI n S T       scroll up, down
//   CSI t;b r       scroll margins; the cursor goes home
//   CSI n g         clear the tab stop here (0) or all of them (3)
//   CSI ... m       SGR: 0, 1 bold, 2 dim, 3 standout (drawn reversed, as
//                   screen's terminfo has it), 4 underline, 5 6 blink, 7
//                   reverse, 8 conceal, 21 underline, 22 23 24 25 27 28 off,
//                   30-37 39 40-47 49, 90-97 100-107 bright, 38 48 with
//                   their arguments taken and not used
//   CSI ... h l     modes: 4 insert; ? 1 cursor keys, ? 3 132 columns (the
//                   screen keeps its width; the screen is cleared, the
//                   margins reset and the cursor homed, as a VT100 does on
//                   either), ? 5 reverse video, ? 6 origin, ? 7 wrap, ? 25
//                   cursor, ? 47 ? 1047 ? 1049 alternate screen, ? 1048
//                   save cursor, ? 2004 bracketed paste, ? 9 ? 1000 ? 1002
//                   ? 1003 mouse reports, ? 1006 ? 1015 their encoding;
//                   others (? 1005 among them) accepted
//   CSI s / u       save / restore the cursor's position
//   CSI 5 n, 6 n, c status ("ESC[0n": working), cursor position report,
//                   device attributes (answered through on_answer when it is
//                   set); the secondary attributes (CSI > c) are accepted,
//                   unanswered
//   OSC 0 1 2       the title (to on_title)
// Anything else is skipped whole and counted.
namespace ansi {

namespace {

constexpr std::array<std::uint8_t, 8> ansi_to_vga{0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::uint8_t sub = 0x1A;

// Controls that an art file also takes as controls; in a file every other
// C0 byte is a character, drawn with its code page 437 glyph, as DOS's
// TYPE and art viewers showed it.
bool file_control(std::uint8_t b)
{
    return b == '\b' || b == '\t' || b == '\n' || b == '\r' || b == sub || b == 0x18;
}

int count_of(const Sequence& s, std::size_t i) { return std::max(1, s.parameter(i, 1)); }

} // namespace

Screen::Screen(int columns, int rows, LineFeed line_feed, int tab_width)
    : columns_(std::max(2, columns)), rows_(std::max(2, rows)), line_feed_(line_feed),
      tab_width_(std::max(0, tab_width))
{
    parser_.set_delete_printed(line_feed_ == LineFeed::file);
    reset();
}

void Screen::reset()
{
    const Cell empty{};
    main_.cells.assign(static_cast<std::size_t>(columns_ * rows_), empty);
    main_.order.resize(static_cast<std::size_t>(rows_));
    std::iota(main_.order.begin(), main_.order.end(), 0);
    alternate_.cells = main_.cells;
    alternate_.order = main_.order;
    if (utf8_) {
        main_.characters.assign(main_.cells.size(), Character{});
        alternate_.characters = main_.characters;
    }
    main_.lowest = alternate_.lowest = -1;
    tabs_.assign(static_cast<std::size_t>(columns_), false);
    if (tab_width_ > 0)
        for (int c = tab_width_; c < columns_; c += tab_width_)
            tabs_[static_cast<std::size_t>(c)] = true;
    changed_.assign(static_cast<std::size_t>(rows_), true);
    row_ = column_ = 0;
    pending_wrap_ = false;
    pen_ = Pen{};
    pen_changed();
    line_drawing_[0] = line_drawing_[1] = false;
    shift_ = 0;
    top_ = 0;
    bottom_ = rows_ - 1;
    modes_ = Modes{};
    saved_ = saved_alternate_ = saved_position_ = Saved{};
    held_ = false;
    partial_length_ = 0;
}

void Screen::set_utf8(bool on)
{
    utf8_ = on;
    const std::size_t count = on ? main_.cells.size() : 0;
    main_.characters.assign(count, Character{});
    alternate_.characters.assign(count, Character{});
    partial_length_ = 0;
}

// ---- The stream ----

void Screen::feed(std::string_view bytes, std::span<const std::uint32_t> columns)
{
    if (ended_)
        return;
    if (line_feed_ == LineFeed::file) {
        // Nothing after the end-of-file mark is looked at, not even by the
        // parser.
        const std::size_t end = bytes.find(static_cast<char>(sub));
        if (end != std::string_view::npos) {
            bytes = bytes.substr(0, end + 1);
            columns = columns.subspan(0, std::min(columns.size(), end + 1));
        }
    }
    parser_.feed(bytes, *this, columns);
}

void Screen::finish()
{
    parser_.finish(*this);
    utf8_cut();
    release_held();
}

void Screen::reset_modes()
{
    parser_.finish(*this);
    release_held();
    if (modes_.alternate) {
        switch_screen(false, false);
        if (saved_alternate_.set)
            restore_cursor(saved_alternate_);
    }
    modes_ = Modes{};
    pen_ = Pen{};
    pen_changed();
    top_ = 0;
    bottom_ = rows_ - 1;
    line_drawing_[0] = line_drawing_[1] = false;
    shift_ = 0;
    saved_ = saved_alternate_ = saved_position_ = Saved{};
    if (column_ != 0 || pending_wrap_)
        new_line();
    pending_wrap_ = false;
    changed_all();
}

bool Screen::ended() const { return ended_; }
int Screen::columns() const { return columns_; }
int Screen::rows() const { return rows_; }

std::span<const Cell> Screen::row(int r) const
{
    const Buffer& b = shown();
    return std::span<const Cell>(b.cells).subspan(b.start(r, columns_), static_cast<std::size_t>(columns_));
}

const Cell& Screen::at(int r, int column) const
{
    const Buffer& b = shown();
    return b.cells[b.start(r, columns_) + static_cast<std::size_t>(column)];
}

std::span<const Character> Screen::characters(int r) const
{
    if (!utf8_)
        return {};
    const Buffer& b = shown();
    return std::span<const Character>(b.characters).subspan(b.start(r, columns_), static_cast<std::size_t>(columns_));
}
int Screen::cursor_row() const { return row_; }
int Screen::cursor_column() const { return column_; }
const Modes& Screen::modes() const { return modes_; }
bool Screen::row_changed(int r) const { return changed_[static_cast<std::size_t>(r)] != 0; }
void Screen::clear_changes() { std::fill(changed_.begin(), changed_.end(), false); }
void Screen::changed_all() { std::fill(changed_.begin(), changed_.end(), true); }
int Screen::lowest_row_used() const { return shown().lowest; }
const Skipped& Screen::skipped() const { return skipped_; }
bool Screen::blink_seen() const { return blink_seen_; }

void Screen::skip(const Sequence& s)
{
    if (skipped_.count++ != 0)
        return;
    std::string& shown_text = skipped_.first;
    // Byte by byte, every byte beyond ASCII by its code: a sequence is
    // ASCII, and a stray byte in it is what the note is about.
    for (const char ch : s.shown()) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x20 || b >= 0x7F)
            platform::append_control_name(b, &shown_text);
        else
            shown_text += ch;
    }
    if (s.text_cut)
        shown_text += "...";
    skipped_.where = s.where;
}

// ---- Cells ----

Cell Screen::styled(std::uint8_t byte) const
{
    Cell c = pen_cell_;
    c.byte = byte;
    return c;
}

void Screen::pen_changed()
{
    std::uint8_t front = pen_.foreground;
    std::uint8_t back = pen_.background;
    if (pen_.reverse != pen_.standout)
        std::swap(front, back);
    // Bold brightens whatever is drawn as the foreground, as in the DOS
    // attribute byte; dim takes brightness away, and makes grey dark grey.
    if (pen_.bold && front < 8)
        front = static_cast<std::uint8_t>(front + 8);
    if (pen_.dim)
        front = front >= 8 ? static_cast<std::uint8_t>(front - 8) : front == 7 ? std::uint8_t{8} : front;
    Cell& c = pen_cell_;
    c.foreground = front;
    c.background = back;
    c.flags = static_cast<std::uint8_t>((pen_.blink ? cellflag::blink : 0) | (pen_.conceal ? cellflag::conceal : 0) |
                                        (pen_.underline ? cellflag::underline : 0));
}

Cell Screen::blank() const
{
    Cell c = styled(' ');
    c.flags = 0;
    return c;
}

void Screen::used(int r)
{
    changed_[static_cast<std::size_t>(r)] = true;
    Buffer& b = shown();
    b.lowest = std::max(b.lowest, r);
}

void Screen::erased(int r, int first, int last)
{
    const Cell e = blank();
    if (first > last)
        return;
    std::fill_n(&cell(r, first), last - first + 1, e);
    if (utf8_)
        std::fill_n(characters_at(r, first), last - first + 1, Character{});
    changed_[static_cast<std::size_t>(r)] = true;
    if (e.background != 0)
        used(r);
}

void Screen::erase_rows(int first, int last)
{
    for (int r = first; r <= last; ++r)
        erased(r, 0, columns_ - 1);
}

void Screen::write(const Cell& c)
{
    if (pending_wrap_ && modes_.autowrap)
        new_line();
    pending_wrap_ = false;
    Cell* line = &cell(row_, 0);
    if (modes_.insert)
        std::copy_backward(line + column_, line + columns_ - 1, line + columns_);
    line[column_] = c;
    used(row_);
    blink_seen_ = blink_seen_ || (c.flags & cellflag::blink) != 0;
    if (column_ == columns_ - 1)
        pending_wrap_ = modes_.autowrap;
    else
        ++column_;
}

// Whether byte, written at the cursor, would be the second half of a pair
// that starts in the column before: greedy pairing from the row's start.
bool Screen::trail_at_cursor(std::uint8_t byte) const
{
    if (column_ == 0)
        return false;
    const std::span<const Cell> line = row(row_);
    Cell trail = line[static_cast<std::size_t>(column_)];
    trail.byte = byte;
    trail.flags = 0;
    int c = 0;
    while (c < column_ - 1)
        c += pairs_at(line.subspan(static_cast<std::size_t>(c), 2), 0) ? 2 : 1;
    if (c != column_ - 1)
        return false;
    const Cell lead = line[static_cast<std::size_t>(c)];
    const Cell both[2] = {lead, trail};
    return pairs_at(both, 0);
}

void Screen::release_held()
{
    if (!held_)
        return;
    held_ = false;
    write(held_cell_);
}

void Screen::print(std::uint8_t byte)
{
    if (ended_)
        return;
    if (utf8_) {
        utf8_byte(byte);
        return;
    }
    Cell c = styled(byte);
    if (line_drawing_[shift_] && line_drawing_byte(byte))
        c.flags |= cellflag::line_drawing;
    if (held_) {
        held_ = false;
        const Cell both[2] = {held_cell_, c};
        if (pairs_at(both, 0)) {
            // The character does not fit the row: it goes whole to the next.
            pending_wrap_ = true;
            write(held_cell_);
            write(c);
            return;
        }
        write(held_cell_);
    }
    if (double_byte_ && modes_.autowrap && !pending_wrap_ && column_ == columns_ - 1 &&
        (c.flags & cellflag::line_drawing) == 0 && may_lead(byte) && !trail_at_cursor(byte)) {
        held_ = true;
        held_cell_ = c;
        return;
    }
    write(c);
}

// Runs of character bytes, most of what art and text are: the bytes that
// land before the row's last column are written straight, in the pen's
// cell, as print() would write them one by one; the last column, where a
// lead byte may wait for its trail, and everything out of the ordinary
// (UTF-8, a held lead, insert mode, line drawing, no autowrap) go through
// print().
void Screen::print_run(const std::uint8_t* bytes, std::size_t count)
{
    while (count > 0) {
        if (ended_ || utf8_ || held_ || modes_.insert || !modes_.autowrap || line_drawing_[shift_]) {
            for (; count > 0; --count)
                print(*bytes++);
            return;
        }
        if (pending_wrap_)
            new_line();
        const std::size_t straight = std::min(count, static_cast<std::size_t>(columns_ - 1 - column_));
        if (straight > 0) {
            Cell* at = &cell(row_, column_);
            Cell c = pen_cell_;
            for (std::size_t k = 0; k < straight; ++k) {
                c.byte = bytes[k];
                at[k] = c;
            }
            column_ += static_cast<int>(straight);
            used(row_);
            blink_seen_ = blink_seen_ || (pen_cell_.flags & cellflag::blink) != 0;
            bytes += straight;
            count -= straight;
        }
        if (count > 0) {
            print(*bytes++);
            --count;
        }
    }
}

// ---- UTF-8 ----

// A character begun and cut off by a control or a sequence is one
// malformed character.
void Screen::utf8_cut()
{
    if (partial_length_ == 0) [[likely]]
        return;
    partial_length_ = 0;
    put_character(U'\uFFFD');
}

// RFC 3629's table of well-formed sequences, a byte at a time: a lead
// byte sets how many bytes follow and the range the next one must be in
// (narrower after E0, ED, F0 and F4, which rules out overlong forms,
// surrogates and code points past U+10FFFF).
void Screen::utf8_byte(std::uint8_t byte)
{
    if (partial_length_ == 0) {
        if (byte < 0x80) {
            // DEL reaches here only in a file, where it is the house glyph.
            put_character(byte == 0x7F ? platform::cp437[0x7F] : byte);
            return;
        }
        std::uint8_t follow = 0;
        next_low_ = 0x80;
        next_high_ = 0xBF;
        if (byte >= 0xC2 && byte <= 0xDF) {
            follow = 1;
            partial_code_ = byte & 0x1Fu;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            follow = 2;
            partial_code_ = byte & 0x0Fu;
            if (byte == 0xE0)
                next_low_ = 0xA0;
            else if (byte == 0xED)
                next_high_ = 0x9F;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            follow = 3;
            partial_code_ = byte & 0x07u;
            if (byte == 0xF0)
                next_low_ = 0x90;
            else if (byte == 0xF4)
                next_high_ = 0x8F;
        } else {
            put_character(U'\uFFFD'); // a byte that begins nothing
            return;
        }
        partial_length_ = 1;
        partial_needed_ = static_cast<std::uint8_t>(follow + 1);
        return;
    }
    if (byte < next_low_ || byte > next_high_) {
        // Malformed: what came before this byte is one '?', and this byte
        // begins again.
        partial_length_ = 0;
        put_character(U'\uFFFD');
        utf8_byte(byte);
        return;
    }
    partial_code_ = partial_code_ << 6 | (byte & 0x3Fu);
    next_low_ = 0x80;
    next_high_ = 0xBF;
    if (++partial_length_ == partial_needed_) {
        partial_length_ = 0;
        put_character(partial_code_);
    }
}

// Makes the character covering column of the cursor's row, when it is
// half of a two-cell one, a blank of one cell there and in its other half:
// what is written over half a character takes the whole of it.
void Screen::unpair_at(int column)
{
    if (column < 0 || column >= columns_)
        return;
    Cell* line = &cell(row_, 0);
    int left = -1;
    if ((line[column].flags & cellflag::right_half) && column > 0 && (line[column - 1].flags & cellflag::left_half))
        left = column - 1;
    else if ((line[column].flags & cellflag::left_half) && column + 1 < columns_ &&
             (line[column + 1].flags & cellflag::right_half))
        left = column;
    if (left < 0)
        return;
    Cell blank_cell{};
    blank_cell.flags = cellflag::single;
    line[left] = line[left + 1] = blank_cell;
    Character* text = characters_at(row_, left);
    text[0] = text[1] = Character{};
}

void Screen::place(const Cell* cells, const Character* characters, int count)
{
    if (pending_wrap_ && modes_.autowrap)
        new_line();
    pending_wrap_ = false;
    if (column_ + count > columns_) {
        // A two-cell character in the last column: it goes whole to the
        // next row, or without autowrap nowhere.
        if (!modes_.autowrap)
            return;
        new_line();
    }
    Cell* line = &cell(row_, 0);
    Character* text = characters_at(row_, 0);
    if (modes_.insert) {
        unpair_at(column_);
        std::copy_backward(line + column_, line + columns_ - count, line + columns_);
        std::copy_backward(text + column_, text + columns_ - count, text + columns_);
    } else {
        unpair_at(column_);
        unpair_at(column_ + count - 1);
    }
    for (int i = 0; i < count; ++i) {
        line[column_ + i] = cells[i];
        text[column_ + i] = characters[i];
    }
    used(row_);
    blink_seen_ = blink_seen_ || (cells[0].flags & cellflag::blink) != 0;
    if (column_ + count >= columns_) {
        column_ = columns_ - 1;
        pending_wrap_ = modes_.autowrap;
    } else {
        column_ += count;
    }
}

void Screen::join(char32_t mark)
{
    int column = pending_wrap_ ? column_ : column_ - 1;
    if (column < 0)
        return; // nothing before it on the row: dropped
    const Cell& c = cell(row_, column);
    if ((c.flags & cellflag::right_half) && column > 0 && (cell(row_, column - 1).flags & cellflag::left_half))
        --column;
    Character& base = *characters_at(row_, column);
    if (base.mark_count < Character::max_marks)
        base.marks[base.mark_count++] = mark;
}

void Screen::put_character(char32_t code)
{
    if (ended_)
        return;
    Cell cells[2] = {pen_cell_, pen_cell_};
    Character characters[2];
    characters[0].code = code;
    characters[1].code = 0;
    if (code < 0x80 && line_drawing_[shift_] && line_drawing_byte(static_cast<std::uint8_t>(code))) {
        cells[0].byte = static_cast<std::uint8_t>(code);
        cells[0].flags |= cellflag::line_drawing | cellflag::single;
        characters[0].code = platform::cp437[line_drawing_glyph(cells[0].byte)];
        place(cells, characters, 1);
        return;
    }
    const Drawing d = drawings_.of(code);
    if (d.cells == 0) {
        join(code);
        return;
    }
    // C1 controls show as '?' and copy as what they show.
    if (code >= 0x80 && code < 0xA0)
        characters[0].code = U'?';
    if (d.cells == 1) {
        cells[0].byte = d.byte;
        cells[0].flags |= cellflag::single;
        characters[0].narrow = d.big5;
        place(cells, characters, 1);
        return;
    }
    cells[0].byte = static_cast<std::uint8_t>(d.big5 >> 8);
    cells[1].byte = static_cast<std::uint8_t>(d.big5 & 0xFF);
    cells[0].flags |= cellflag::left_half;
    cells[1].flags |= cellflag::right_half;
    place(cells, characters, 2);
}

// ---- Moves ----

void Screen::move_to(int r, int column)
{
    release_held();
    row_ = modes_.origin ? std::clamp(r, top_, bottom_) : std::clamp(r, 0, rows_ - 1);
    column_ = std::clamp(column, 0, columns_ - 1);
    pending_wrap_ = false;
}

void Screen::index()
{
    if (row_ == bottom_)
        scroll_up(top_, bottom_, 1, true);
    else if (row_ < rows_ - 1)
        ++row_;
}

void Screen::reverse_index()
{
    if (row_ == top_)
        scroll_down(top_, bottom_, 1);
    else if (row_ > 0)
        --row_;
}

void Screen::line_feed()
{
    release_held();
    if (line_feed_ == LineFeed::file)
        column_ = 0;
    pending_wrap_ = false;
    index();
}

void Screen::new_line()
{
    column_ = 0;
    pending_wrap_ = false;
    index();
}

void Screen::scroll_up(int top, int bottom, int count, bool history)
{
    count = std::min(count, bottom - top + 1);
    Buffer& b = shown();
    if (history && top == 0 && !modes_.alternate && on_scroll_off)
        for (int r = 0; r < count; ++r)
            on_scroll_off(row(r), characters(r));
    // The rows that go off take the places at the bottom, to be erased.
    std::rotate(b.order.begin() + top, b.order.begin() + top + count, b.order.begin() + bottom + 1);
    const int lowest = b.lowest;
    if (lowest >= top && lowest <= bottom)
        b.lowest = std::max(top - 1, lowest - count);
    erase_rows(bottom - count + 1, bottom);
    for (int r = top; r <= bottom; ++r)
        changed_[static_cast<std::size_t>(r)] = true;
}

void Screen::scroll_down(int top, int bottom, int count)
{
    count = std::min(count, bottom - top + 1);
    Buffer& b = shown();
    std::rotate(b.order.begin() + top, b.order.begin() + bottom + 1 - count, b.order.begin() + bottom + 1);
    if (b.lowest >= top && b.lowest <= bottom)
        b.lowest = std::min(bottom, b.lowest + count);
    erase_rows(top, top + count - 1);
    for (int r = top; r <= bottom; ++r)
        changed_[static_cast<std::size_t>(r)] = true;
}

void Screen::tab_forward(int count)
{
    while (count-- > 0 && column_ < columns_ - 1) {
        ++column_;
        while (column_ < columns_ - 1 && !tabs_[static_cast<std::size_t>(column_)])
            ++column_;
    }
}

void Screen::tab_back(int count)
{
    while (count-- > 0 && column_ > 0) {
        --column_;
        while (column_ > 0 && !tabs_[static_cast<std::size_t>(column_)])
            --column_;
    }
}

void Screen::save_cursor(Saved* to) const
{
    to->set = true;
    to->row = row_;
    to->column = column_;
    to->pending_wrap = pending_wrap_;
    to->pen = pen_;
    to->line_drawing[0] = line_drawing_[0];
    to->line_drawing[1] = line_drawing_[1];
    to->shift = shift_;
    to->origin = modes_.origin;
}

void Screen::restore_cursor(const Saved& from)
{
    release_held();
    row_ = std::min(from.row, rows_ - 1);
    column_ = std::min(from.column, columns_ - 1);
    pending_wrap_ = from.pending_wrap;
    pen_ = from.pen;
    pen_changed();
    line_drawing_[0] = from.line_drawing[0];
    line_drawing_[1] = from.line_drawing[1];
    shift_ = from.shift;
    modes_.origin = from.origin;
    // Under origin mode the cursor never leaves the margins, whatever they
    // were when it was saved.
    if (modes_.origin)
        row_ = std::clamp(row_, top_, bottom_);
}

void Screen::switch_screen(bool alternate, bool clear)
{
    if (modes_.alternate == alternate)
        return;
    release_held();
    if (clear) {
        std::fill(alternate_.cells.begin(), alternate_.cells.end(), blank());
        std::fill(alternate_.characters.begin(), alternate_.characters.end(), Character{});
    }
    modes_.alternate = alternate;
    if (clear && alternate)
        alternate_.lowest = -1;
    changed_all();
}

// ---- Controls ----

void Screen::execute(std::uint8_t control)
{
    utf8_cut();
    if (ended_)
        return;
    if (line_feed_ == LineFeed::file && !file_control(control)) {
        if (utf8_)
            put_character(platform::cp437[control]);
        else
            print(control);
        return;
    }
    switch (control) {
    case '\b':
        release_held();
        column_ = std::max(0, column_ - 1);
        pending_wrap_ = false;
        break;
    case '\t':
        if (tab_width_ == 0 && line_feed_ == LineFeed::file) {
            if (utf8_)
                put_character(platform::cp437[control]);
            else
                print(control);
            break;
        }
        release_held();
        pending_wrap_ = false;
        tab_forward(1);
        break;
    case '\n':
    case 0x0B:
    case 0x0C:
        line_feed();
        break;
    case '\r':
        release_held();
        column_ = 0;
        pending_wrap_ = false;
        break;
    case 0x0E:
        shift_ = 1;
        break;
    case 0x0F:
        shift_ = 0;
        break;
    case 0x07:
        if (on_bell)
            on_bell();
        break;
    case sub:
        if (line_feed_ == LineFeed::file) {
            release_held();
            ended_ = true;
        }
        break;
    default:
        break;
    }
}

void Screen::cancelled(const Sequence& sequence)
{
    utf8_cut();
    if (!ended_)
        skip(sequence);
}

void Screen::dispatch(const Sequence& s)
{
    utf8_cut();
    if (ended_)
        return;
    // A colour change may come between a character's two bytes: a held
    // lead waits through it.
    const bool pen_only = s.kind == Sequence::Kind::control && s.final == 'm' && s.private_marker == 0 &&
                          s.intermediate_count == 0;
    if (pen_only && !s.overflow) {
        // The most frequent sequence of all, in art: straight to the pen.
        const bool understood = graphic_rendition(s);
        pen_changed();
        if (!understood)
            skip(s);
        return;
    }
    if (!pen_only)
        release_held();
    bool done = false;
    if (!s.overflow) {
        switch (s.kind) {
        case Sequence::Kind::escape:
            done = escape(s);
            break;
        case Sequence::Kind::control:
            done = control(s);
            break;
        case Sequence::Kind::osc: {
            const std::string_view text = s.string;
            const std::size_t semicolon = text.find(';');
            const std::string_view number = text.substr(0, semicolon);
            if (semicolon != std::string_view::npos && (number == "0" || number == "1" || number == "2")) {
                if (on_title)
                    on_title(text.substr(semicolon + 1));
                done = true;
            }
            break;
        }
        default:
            break;
        }
    }
    if (!done)
        skip(s);
}

bool Screen::escape(const Sequence& s)
{
    if (s.intermediate_count == 1 && (s.intermediates[0] == '(' || s.intermediates[0] == ')')) {
        const int set = s.intermediates[0] == '(' ? 0 : 1;
        switch (s.final) {
        case '0':
            line_drawing_[set] = true;
            return true;
        case 'B':
        case 'A':
        case '1':
        case '2':
            line_drawing_[set] = false;
            return true;
        default:
            return false;
        }
    }
    if (s.intermediate_count == 1 && s.intermediates[0] == '#' && s.final == '8') {
        Cell e{};
        e.byte = 'E';
        Character ch;
        ch.code = U'E';
        for (int r = 0; r < rows_; ++r) {
            std::fill_n(&cell(r, 0), columns_, e);
            if (utf8_)
                std::fill_n(characters_at(r, 0), columns_, ch);
            used(r);
        }
        move_to(0, 0);
        return true;
    }
    if (s.intermediate_count != 0)
        return false;
    switch (s.final) {
    case '7':
        save_cursor(&saved_);
        return true;
    case '8':
        if (saved_.set)
            restore_cursor(saved_);
        else {
            move_to(0, 0);
            pen_ = Pen{};
            pen_changed();
        }
        return true;
    case 'D':
        pending_wrap_ = false;
        index();
        return true;
    case 'E':
        new_line();
        return true;
    case 'M':
        pending_wrap_ = false;
        reverse_index();
        return true;
    case 'H':
        tabs_[static_cast<std::size_t>(column_)] = true;
        return true;
    case 'c':
        reset();
        return true;
    case '=':
        modes_.application_keypad = true;
        return true;
    case '>':
        modes_.application_keypad = false;
        return true;
    case 'g':  // flash: a screen of pixels shows no flash of its own
    case '\\': // the end of a string that was not begun
        return true;
    default:
        return false;
    }
}

bool Screen::set_modes(const Sequence& s, bool on)
{
    for (std::size_t i = 0; i < std::max<std::size_t>(1, s.parameter_count); ++i) {
        const int mode = s.parameter(i, 0);
        if (s.private_marker == 0) {
            if (mode == 4)
                modes_.insert = on;
            continue;
        }
        switch (mode) {
        case 1:
            modes_.application_cursor = on;
            break;
        case 3:
            // Programs set the column mode to start from a known screen;
            // what it clears and resets is kept, the width is not.
            erase_rows(0, rows_ - 1);
            top_ = 0;
            bottom_ = rows_ - 1;
            move_to(0, 0);
            break;
        case 5:
            if (modes_.reverse_video != on)
                changed_all();
            modes_.reverse_video = on;
            break;
        case 6:
            modes_.origin = on;
            move_to(on ? top_ : 0, 0);
            break;
        case 7:
            modes_.autowrap = on;
            if (!on)
                pending_wrap_ = false;
            break;
        case 25:
            modes_.cursor_visible = on;
            break;
        case 47:
            switch_screen(on, false);
            break;
        case 1047:
            switch_screen(on, true);
            break;
        case 1048:
            if (on)
                save_cursor(&saved_alternate_);
            else if (saved_alternate_.set)
                restore_cursor(saved_alternate_);
            break;
        case 1049:
            if (on && !modes_.alternate) {
                save_cursor(&saved_alternate_);
                switch_screen(true, true);
            } else if (!on && modes_.alternate) {
                switch_screen(false, false);
                if (saved_alternate_.set)
                    restore_cursor(saved_alternate_);
            }
            break;
        case 2004:
            modes_.bracketed_paste = on;
            break;
        case 9:
        case 1000:
        case 1002:
        case 1003: modes_.mouse_tracking = on ? mode : 0; break;
        case 1006:
        case 1015: modes_.mouse_encoding = on ? mode : 0; break;
        default:
            break; // accepted, of no use to a screen of cells
        }
    }
    return true;
}

bool Screen::graphic_rendition(const Sequence& s)
{
    bool understood = true;
    const std::size_t count = std::max<std::size_t>(1, s.parameter_count);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0 && s.sub[i])
            continue; // a sub-parameter of one taken before
        const int p = s.parameter(i, 0);
        Pen& pen = pen_;
        // The colours first, most of what art sets.
        if (p >= 30 && p <= 37) {
            pen.foreground = ansi_to_vga[static_cast<std::size_t>(p - 30)];
            continue;
        }
        if (p >= 40 && p <= 47) {
            pen.background = ansi_to_vga[static_cast<std::size_t>(p - 40)];
            continue;
        }
        if (p == 38 || p == 48) {
            // Extended colours: 5;n or 2;r;g;b, which VGA's 16 colours do
            // not take; their arguments are passed over, not read as codes.
            if (i + 1 < count && !s.sub[i + 1]) {
                const int kind = s.parameter(i + 1, 0);
                i += kind == 5 ? 2 : kind == 2 ? 4 : 1;
            }
            continue;
        }
        switch (p) {
        case 0:
            pen = Pen{};
            break;
        case 1:
            pen.bold = true;
            break;
        case 2:
            pen.dim = true;
            break;
        case 3:
            pen.standout = true;
            break;
        case 4:
        case 21:
            pen.underline = true;
            break;
        case 5:
        case 6:
            pen.blink = true;
            break;
        case 7:
            pen.reverse = true;
            break;
        case 8:
            pen.conceal = true;
            break;
        case 22:
            pen.bold = pen.dim = false;
            break;
        case 23:
            pen.standout = false;
            break;
        case 24:
            pen.underline = false;
            break;
        case 25:
            pen.blink = false;
            break;
        case 27:
            pen.reverse = false;
            break;
        case 28:
            pen.conceal = false;
            break;
        case 39:
            pen.foreground = Pen{}.foreground;
            break;
        case 49:
            pen.background = Pen{}.background;
            break;
        default:
            if (p >= 90 && p <= 97)
                pen.foreground = static_cast<std::uint8_t>(ansi_to_vga[static_cast<std::size_t>(p - 90)] + 8);
            else if (p >= 100 && p <= 107)
                pen.background = static_cast<std::uint8_t>(ansi_to_vga[static_cast<std::size_t>(p - 100)] + 8);
            else
                understood = false;
            break;
        }
    }
    return understood;
}

bool Screen::control(const Sequence& s)
{
    if (s.intermediate_count != 0)
        return false;
    const char marker = s.private_marker;
    if (s.final == 'h' || s.final == 'l')
        return (marker == 0 || marker == '?') && set_modes(s, s.final == 'h');
    if (marker == '>' && (s.final == 'c' || s.final == 'm'))
        return true; // secondary attributes, xterm's key modifiers: nothing to say or do
    if (marker == '?' && s.final == 'n')
        return true;
    if (marker != 0)
        return false;
    const int n = count_of(s, 0);
    const int origin_top = modes_.origin ? top_ : 0;
    switch (s.final) {
    case 'm': {
        const bool understood = graphic_rendition(s);
        pen_changed();
        if (!understood)
            skip(s);
        return true;
    }
    case 'A':
        move_to(row_ >= top_ ? std::max(top_, row_ - n) : row_ - n, column_);
        return true;
    case 'B':
    case 'e':
        move_to(row_ <= bottom_ ? std::min(bottom_, row_ + n) : row_ + n, column_);
        return true;
    case 'C':
    case 'a':
        move_to(row_, column_ + n);
        return true;
    case 'D':
        move_to(row_, column_ - n);
        return true;
    case 'E':
        move_to(row_ <= bottom_ ? std::min(bottom_, row_ + n) : row_ + n, 0);
        return true;
    case 'F':
        move_to(row_ >= top_ ? std::max(top_, row_ - n) : row_ - n, 0);
        return true;
    case 'G':
    case '`':
        move_to(row_, n - 1);
        return true;
    case 'd':
        move_to(std::min(origin_top + n - 1, modes_.origin ? bottom_ : rows_ - 1), column_);
        return true;
    case 'H':
    case 'f':
        move_to(std::min(origin_top + count_of(s, 0) - 1, modes_.origin ? bottom_ : rows_ - 1), count_of(s, 1) - 1);
        return true;
    case 'I':
        release_held();
        pending_wrap_ = false;
        tab_forward(n);
        return true;
    case 'Z':
        release_held();
        pending_wrap_ = false;
        tab_back(n);
        return true;
    case 'J': {
        const int kind = s.parameter(0, 0);
        if (kind == 0) {
            erased(row_, column_, columns_ - 1);
            erase_rows(row_ + 1, rows_ - 1);
        } else if (kind == 1) {
            erase_rows(0, row_ - 1);
            erased(row_, 0, column_);
        } else if (kind == 2) {
            erase_rows(0, rows_ - 1);
            move_to(0, 0);
        } else if (kind == 3) {
            if (on_clear_saved_lines)
                on_clear_saved_lines();
        } else {
            return false;
        }
        return true;
    }
    case 'K': {
        const int kind = s.parameter(0, 0);
        if (kind == 0)
            erased(row_, column_, columns_ - 1);
        else if (kind == 1)
            erased(row_, 0, column_);
        else if (kind == 2)
            erased(row_, 0, columns_ - 1);
        else
            return false;
        return true;
    }
    case 'X':
        erased(row_, column_, std::min(columns_ - 1, column_ + n - 1));
        return true;
    case '@': {
        pending_wrap_ = false;
        Cell* line = &cell(row_, 0);
        const int moved = std::max(0, columns_ - column_ - n);
        std::copy_backward(line + column_, line + column_ + moved, line + columns_);
        if (utf8_) {
            Character* text = characters_at(row_, 0);
            std::copy_backward(text + column_, text + column_ + moved, text + columns_);
        }
        erased(row_, column_, std::min(columns_ - 1, column_ + n - 1));
        return true;
    }
    case 'P': {
        pending_wrap_ = false;
        Cell* line = &cell(row_, 0);
        const int kept = std::max(0, columns_ - column_ - n);
        std::copy(line + columns_ - kept, line + columns_, line + column_);
        if (utf8_) {
            Character* text = characters_at(row_, 0);
            std::copy(text + columns_ - kept, text + columns_, text + column_);
        }
        erased(row_, column_ + kept, columns_ - 1);
        return true;
    }
    case 'L':
    case 'M':
        if (row_ >= top_ && row_ <= bottom_) {
            if (s.final == 'L')
                scroll_down(row_, bottom_, n);
            else
                scroll_up(row_, bottom_, n, false);
            move_to(row_, 0);
        }
        return true;
    case 'S':
        scroll_up(top_, bottom_, n, true);
        return true;
    case 'T':
        scroll_down(top_, bottom_, n);
        return true;
    case 'r': {
        const int top = count_of(s, 0) - 1;
        const int bottom = std::min(rows_, s.parameter(1, rows_) == 0 ? rows_ : s.parameter(1, rows_)) - 1;
        if (top < bottom) {
            top_ = top;
            bottom_ = bottom;
            move_to(modes_.origin ? top_ : 0, 0);
        }
        return true;
    }
    case 'g': {
        const int kind = s.parameter(0, 0);
        if (kind == 0)
            tabs_[static_cast<std::size_t>(column_)] = false;
        else if (kind == 3)
            std::fill(tabs_.begin(), tabs_.end(), false);
        return true;
    }
    case 's':
        save_cursor(&saved_position_);
        return true;
    case 'u':
        if (saved_position_.set)
            move_to(saved_position_.row, saved_position_.column);
        else
            move_to(0, 0);
        return true;
    case 'n': {
        const int kind = s.parameter(0, 0);
        if (kind == 5 && on_answer)
            on_answer("\x1b[0n");
        if (kind == 6 && on_answer) {
            char answer[32];
            std::snprintf(answer, sizeof answer, "\x1b[%d;%dR", row_ - origin_top + 1, column_ + 1);
            on_answer(answer);
        }
        return kind == 5 || kind == 6;
    }
    case 'c':
        if (s.parameter(0, 0) != 0)
            return false;
        if (on_answer)
            on_answer("\x1b[?1;2c");
        return true;
    default:
        return false;
    }
}

} // namespace ansi
