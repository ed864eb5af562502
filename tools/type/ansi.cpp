/*
 * Turns bytes with ANSI escape sequences into pages of coloured cells, paints such a page, and
 * reads the input. AnsiInput::next() delivers bytes, with a source column for each when it
 * converts from UTF-8, in the form AnsiScreen::feed() takes. feed() runs a state machine that
 * places characters or carries out sequences on the current page. Writing on a later page first
 * hands the finished one to the done callback, and a false from it stops the screen for good.
 * finish() must follow the last feed(), as it delivers the last page. paint_ansi_page() needs only
 * a page's cells.
 */
#include "tools/type/ansi.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "font/big5index.hpp"
#include "font/glyphfetch.hpp"
#include "platform/blockimage.hpp"
#include "platform/graphics.hpp"
#include "render/writers.hpp"

namespace typetool {

namespace {

constexpr std::uint8_t escape = 0x1B;
constexpr std::uint8_t end_of_file = 0x1A;

// ANSI colour n is VGA colour ansi_to_vga[n].
constexpr std::array<std::uint8_t, 8> ansi_to_vga{0, 4, 2, 6, 1, 5, 3, 7};

// A parameter past this is as good as infinite for a grid of 80 columns.
constexpr int largest_parameter = 9999;

bool may_lead(std::uint8_t b) { return b >= 0x81 && b <= 0xFE; }

} // namespace

AnsiGrid ansi_grid(int dots)
{
    // 24-dot cells give 640 / 12 = 53 columns, with 4 pixels left over, and 480 / 24 = 20 rows.
    // Any other size gets 80 columns and 24 rows, which take 384 pixel rows.
    if (dots == 24)
        return {12, 24, 640 / 12, 480 / 24};
    return {8, 16, 640 / 8, 24};
}

AnsiScreen::AnsiScreen(const AnsiGrid& grid, int tabs, PageDone done)
    : grid_(grid), tabs_(tabs), done_(std::move(done))
{
    page_.grid = grid_;
    page_.cells.assign(static_cast<std::size_t>(grid_.columns * grid_.rows), AnsiCell{});
}

AnsiCell& AnsiScreen::cell(int row, int column)
{
    return page_.cells[static_cast<std::size_t>(row * grid_.columns + column)];
}

// Makes a cell in the current attributes. Reverse swaps the colours before bold adds 8, so bold
// brightens whichever colour ends up in front: 4 on 1, reversed and bold, becomes 9 on 4.
AnsiCell AnsiScreen::coloured(AnsiCell::Kind kind, std::uint8_t lead, std::uint8_t trail) const
{
    const Attributes& a = attributes_;
    AnsiCell c;
    c.kind = kind;
    c.lead = lead;
    c.trail = trail;
    const std::uint8_t front = a.reverse ? a.background : a.foreground;
    c.foreground = static_cast<std::uint8_t>(front + (a.bold ? 8 : 0));
    c.background = a.reverse ? a.foreground : a.background;
    return c;
}

// row_ counts rows over the whole output, and pages are handed over only when something is about
// to be written past them. With 24 rows a page, row_ 24 wants page 1, so page 0 is delivered; row_
// 50 wants page 2, and a blank page 1 is delivered on the way. Newlines at the end of the input
// therefore add no empty page. Returns false once the callback has refused a page.
bool AnsiScreen::open_cursor_page()
{
    const std::size_t wanted = row_ / static_cast<std::size_t>(grid_.rows);
    while (!stopped_ && page_number_ < wanted) {
        stopped_ = !done_(page_);
        std::fill(page_.cells.begin(), page_.cells.end(), AnsiCell{});
        ++page_number_;
    }
    return !stopped_;
}

// Takes pieces cut at any byte, since the state, a waiting lead byte and the counters outlast the
// call. columns[i] is the source column of bytes[i]; where it has no entry, the byte's position in
// its line, from 1, is used. Returns false only when the callback has refused a page; bytes after
// a Ctrl+Z are ignored and still give true.
bool AnsiScreen::feed(std::string_view bytes, std::span<const std::uint32_t> columns)
{
    for (std::size_t i = 0; i < bytes.size() && !stopped_ && !ended_; ++i) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        const std::size_t column = i < columns.size() ? columns[i] : line_bytes_ + 1;
        // Runs before line_ moves on, so whatever a newline cuts short or flushes is counted on
        // the line it stood on.
        byte(b, column);
        if (b == '\n') {
            ++line_;
            line_bytes_ = 0;
        } else {
            ++line_bytes_;
        }
    }
    return !stopped_;
}

bool AnsiScreen::finish()
{
    if (stopped_)
        return false;
    // The input ended inside a sequence, which counts as one skipped.
    if (state_ != State::ground)
        count_skipped();
    state_ = State::ground;
    // Placing the waiting byte can open a page and so be refused, hence the second test of
    // stopped_.
    flush_lead();
    if (stopped_)
        return false;
    stopped_ = !done_(page_);
    return !stopped_;
}

void AnsiScreen::count_skipped()
{
    skipped_.add(line_, sequence_column_);
}

void AnsiScreen::count_cut(std::size_t column)
{
    // One entry a line, at the first character that did not fit, however many follow it.
    if (cut_line_ == line_)
        return;
    cut_line_ = line_;
    cut_.add(line_, column);
}

// Advances the state machine by one byte. Inside a sequence, return means the byte was used up,
// while break means the sequence was cut short: the byte then goes on to the second switch and is
// read as ordinary input. A newline in the middle of a sequence thus still ends its line.
void AnsiScreen::byte(std::uint8_t b, std::size_t column)
{
    switch (state_) {
    case State::ground:
        break;
    case State::escape:
        if (b == '[') {
            state_ = State::control;
            sequence_length_ = 0;
            sequence_overflow_ = false;
            return;
        }
        // Such bytes announce a longer sequence: ESC ( B is taken as one, so that its B does not
        // show up as text.
        if (b >= 0x20 && b <= 0x2F) {
            state_ = State::escape_intermediate;
            return;
        }
        // ESC and one final byte: a sequence of its own, not understood.
        count_skipped();
        state_ = State::ground;
        if (b >= 0x30 && b <= 0x7E)
            return;
        break; // cut short: the byte is read afresh
    case State::escape_intermediate:
        if (b >= 0x20 && b <= 0x2F)
            return;
        count_skipped();
        state_ = State::ground;
        if (b >= 0x30 && b <= 0x7E)
            return;
        break;
    case State::control:
        if (b >= 0x20 && b <= 0x3F) {
            // Bytes past the buffer are dropped, but reading goes on to the final byte, so the
            // tail of an overlong sequence is not shown as text.
            if (sequence_length_ < sizeof sequence_)
                sequence_[sequence_length_++] = static_cast<char>(b);
            else
                sequence_overflow_ = true;
            return;
        }
        if (b >= 0x40 && b <= 0x7E) {
            if (sequence_length_ < sizeof sequence_)
                sequence_[sequence_length_++] = static_cast<char>(b);
            else
                sequence_overflow_ = true;
            state_ = State::ground;
            control_sequence();
            return;
        }
        count_skipped();
        state_ = State::ground;
        break;
    }

    switch (b) {
    // A waiting lead byte is not flushed here. A colour change may thus stand between the two
    // bytes of a character and give its halves different colours; sequences that move the cursor
    // or erase flush it themselves.
    case escape:
        state_ = State::escape;
        sequence_column_ = column;
        return;
    // A lead byte still waiting is placed by finish().
    case end_of_file:
        ended_ = true;
        return;
    case '\r':
        flush_lead();
        column_ = 0;
        return;
    case '\n':
        flush_lead();
        // Only counted here; the page is opened when something is written on the new row.
        ++row_;
        column_ = 0;
        return;
    case '\t':
        if (tabs_ > 0) {
            flush_lead();
            // With tabs_ 8, column 3 goes to 8, and column 77 of 80 goes to 79, the last one. The
            // outer max keeps a cursor already past the edge, at 80, from moving back.
            column_ = std::max(column_, std::min((column_ / tabs_ + 1) * tabs_, grid_.columns - 1));
            return;
        }
        break;
    default:
        break;
    }
    character(b, column);
}

// Pairs bytes into double-byte characters. A byte that may lead is held until the next one comes;
// if big5index() knows the two, they become a left and a right cell. If not, the held byte is
// placed as a narrow cell and b is looked at afresh, so it may itself be held as a lead.
void AnsiScreen::character(std::uint8_t b, std::size_t column)
{
    if (lead_waiting_) {
        lead_waiting_ = false;
        if (big5index(lead_.lead, b) != 0) {
            AnsiCell left = lead_;
            left.kind = AnsiCell::Kind::left;
            left.trail = b;
            // The left cell keeps the colours in force when the lead came, and the right one takes
            // the present colours. At the last column only the left half fits, and the right one
            // is counted as cut.
            AnsiCell right = coloured(AnsiCell::Kind::right, lead_.lead, b);
            place(left, lead_column_);
            place(right, column);
            return;
        }
        place(lead_, lead_column_);
    }
    if (may_lead(b)) {
        lead_waiting_ = true;
        lead_ = coloured(AnsiCell::Kind::narrow, b, 0);
        lead_column_ = column;
        return;
    }
    place(coloured(AnsiCell::Kind::narrow, b, 0), column);
}

void AnsiScreen::flush_lead()
{
    if (!lead_waiting_)
        return;
    lead_waiting_ = false;
    place(lead_, lead_column_);
}

// Writes a cell at the cursor and steps right. Lines do not wrap: column_ stops at grid_.columns,
// one past the edge, and what comes there is counted and dropped until the cursor moves back. This
// is tested before the page is opened, so a dropped cell opens none.
void AnsiScreen::place(const AnsiCell& c, std::size_t column)
{
    if (column_ >= grid_.columns) {
        count_cut(column);
        return;
    }
    if (!open_cursor_page())
        return;
    const int row = static_cast<int>(row_ % static_cast<std::size_t>(grid_.rows));
    cell(row, column_) = c;
    ++column_;
}

// Blanks the cells from the first place to the last, both included, counted in reading order, in
// the current colours. When first comes out greater than last, nothing is erased.
void AnsiScreen::erase(int from_row, int from_column, int to_row, int to_column)
{
    if (!open_cursor_page())
        return;
    AnsiCell blank = coloured(AnsiCell::Kind::blank, 0, 0);
    const int first = from_row * grid_.columns + from_column;
    const int last = std::min(to_row * grid_.columns + to_column, grid_.rows * grid_.columns - 1);
    for (int i = first; i <= last; ++i)
        page_.cells[static_cast<std::size_t>(i)] = blank;
}

void AnsiScreen::control_sequence()
{
    const std::string_view text(sequence_, sequence_length_);
    // text is not empty, as byte() stores the final byte whenever there is room. After an overflow
    // this may be some other byte, but the sequence is skipped before final is used.
    const char final = text.back();
    const std::string_view body = text.substr(0, text.size() - 1);
    // Parameters are digits and ';' alone: private markers (?, <, =, >),
    // sub-parameters (:) and intermediate bytes make sequences not
    // understood here.
    std::vector<int> parameters;
    bool understood = !sequence_overflow_;
    int value = -1; // -1: empty so far
    for (const char c : body) {
        // Capping after each digit keeps the sum far from overflow: at most 9999 * 10 + 9.
        if (c >= '0' && c <= '9')
            value = std::min(largest_parameter, (value < 0 ? 0 : value) * 10 + (c - '0'));
        else if (c == ';') {
            parameters.push_back(value);
            value = -1;
        } else
            understood = false;
    }
    // The last parameter has no ';' after it, and an empty body still gives one, so parameters[0]
    // exists in the cases below. "5;" gives 5 and -1.
    parameters.push_back(value);
    if (!understood) {
        count_skipped();
        return;
    }
    // An empty or zero count means 1.
    const auto count_of = [](int p) { return p <= 0 ? 1 : p; };
    // An empty parameter means 0; more than one parameter gives -1, which is refused.
    const auto erase_kind = [&]() { return parameters.size() == 1 ? std::max(parameters[0], 0) : -1; };
    const int row = static_cast<int>(row_ % static_cast<std::size_t>(grid_.rows));

    switch (final) {
    case 'm':
        select_graphic_rendition(parameters);
        return;
    case 'C':
    case 'D':
        if (parameters.size() != 1)
            break;
        // Flushed before column_ is read, since placing the waiting byte moves the cursor.
        flush_lead();
        // As with tabs, a cursor past the edge is not pulled back by a move to the right; a move
        // to the left counts from where it is, so one step from 80 gives 79.
        if (final == 'C')
            column_ = std::max(column_, std::min(column_ + count_of(parameters[0]), grid_.columns - 1));
        else
            column_ = std::max(0, column_ - count_of(parameters[0]));
        return;
    case 'H': {
        if (parameters.size() > 2)
            break;
        flush_lead();
        // Positions count from 1 and are held within the grid, on the page the cursor is on. With
        // 24 rows a page and row_ at 30, "5;10H" gives row_ 24 + 4 = 28 and column 9. Since no
        // sequence leads to an earlier page, a page already handed over is not needed again.
        const int r = std::min(count_of(parameters[0]), grid_.rows) - 1;
        const int c = parameters.size() == 2 ? std::min(count_of(parameters[1]), grid_.columns) - 1 : 0;
        const std::size_t page = row_ / static_cast<std::size_t>(grid_.rows);
        row_ = page * static_cast<std::size_t>(grid_.rows) + static_cast<std::size_t>(r);
        column_ = c;
        return;
    }
    case 'K':
    case 'J': {
        const int kind = erase_kind();
        if (kind < 0 || kind > 2)
            break;
        flush_lead();
        const int last_row = final == 'K' ? row : grid_.rows - 1;
        const int first_row = final == 'K' ? row : 0;
        const int at = std::min(column_, grid_.columns - 1);
        // Past the edge, the range starts at the next row's first cell. On row 2 of 80 columns
        // that is cell 240, so K, which ends at cell 239, erases nothing and J begins with row 3.
        if (kind == 0)
            erase(row, column_ < grid_.columns ? column_ : grid_.columns, last_row, grid_.columns - 1);
        else if (kind == 1)
            erase(first_row, 0, row, at);
        else
            erase(first_row, 0, last_row, grid_.columns - 1);
        // Clearing the whole page also takes the cursor to its top left; the page is reused, not
        // handed over.
        if (final == 'J' && kind == 2) {
            row_ -= static_cast<std::size_t>(row);
            column_ = 0;
        }
        return;
    }
    default:
        break;
    }
    count_skipped();
}

// Applies the parameters from left to right, an empty one resetting like 0. Those not understood
// are passed over while the others still take effect, and the sequence is counted once at most.
// Blinking, 5 and 6, is accepted without effect.
void AnsiScreen::select_graphic_rendition(const std::vector<int>& parameters)
{
    bool understood = true;
    for (const int p : parameters) {
        Attributes& a = attributes_;
        if (p <= 0)
            a = Attributes{};
        else if (p == 1)
            a.bold = true;
        else if (p == 22)
            a.bold = false;
        else if (p == 5 || p == 6)
            continue;
        else if (p == 7)
            a.reverse = true;
        else if (p == 27)
            a.reverse = false;
        else if (p >= 30 && p <= 37)
            a.foreground = ansi_to_vga[static_cast<std::size_t>(p - 30)];
        else if (p == 39)
            a.foreground = Attributes{}.foreground;
        else if (p >= 40 && p <= 47)
            a.background = ansi_to_vga[static_cast<std::size_t>(p - 40)];
        else if (p == 49)
            a.background = Attributes{}.background;
        else {
            understood = false;
            // What follows 38 or 48 belongs to that colour: in "38;5;196" the 5 is not blinking,
            // and in "38;2;1;7;4" the 1 and 7 are not bold and reverse. The rest is therefore left
            // unread, while parameters before it stay applied.
            if (p == 38 || p == 48)
                break;
        }
    }
    if (!understood)
        count_skipped();
}

// ---- Painting ----

namespace {

// The block image of the largest cell, 12x24: header, rows, trailer.
constexpr std::size_t cell_image_bytes =
    platform::image_header_bytes + 24 * platform::row_bytes(12) + platform::image_trailer_bytes;

// Fills a cell's block with colour: its block image is taken from the
// screen for its header and layout, every plane byte set from the colour's
// bit, and put back.
void fill_cell(int x, int y, const AnsiGrid& grid, std::uint8_t colour)
{
    std::uint8_t image[cell_image_bytes];
    const int right = x + grid.cell_width - 1;
    const int bottom = y + grid.cell_height - 1;
    if (imagesize(x, y, right, bottom) > sizeof image)
        return;
    getimage(x, y, right, bottom, image);
    const std::size_t planebytes = platform::plane_bytes(grid.cell_width);
    std::uint8_t* row = image + platform::image_header_bytes;
    for (int r = 0; r < grid.cell_height; ++r, row += platform::row_bytes(grid.cell_width))
        for (int plane = 0; plane < platform::image_planes; ++plane) {
            // The planes of a row run from the colour's highest bit to its lowest.
            const std::uint8_t bits = (colour >> (platform::image_planes - 1 - plane)) & 1 ? 0xFF : 0x00;
            std::fill(row + plane * planebytes, row + (plane + 1) * planebytes, bits);
        }
    putimage(x, y, image, COPY_PUT);
}

// Draws a glyph over a background that fill_cell() has already laid. The buffer is sized for the
// 24-dot glyph and serves the 15-dot one too.
void paint_narrow(std::uint8_t character, int x, int y, int dots, std::uint8_t colour)
{
    std::uint8_t glyph[narrow24bytes];
    const auto left = static_cast<std::int16_t>(x);
    const auto top = static_cast<std::int16_t>(y);
    if (dots == 24) {
        getnarrow24(character, glyph);
        putnarrow24(glyph, left, top, colour);
    } else {
        getnarrow15(character, glyph);
        putnarrow15(glyph, left, top, colour);
    }
}

// Paints a double-byte glyph with its left edge at x: whole, or one half.
enum class Half { whole, left, right };
// x is the left edge of the whole character even when only its right half is drawn.
void paint_wide(std::uint16_t index, Half half, int x, int y, int dots, std::uint8_t colour)
{
    std::uint8_t glyph[wide24bytes];
    const auto top = static_cast<std::int16_t>(y);
    if (dots == 15) {
        // Two strips of 15 rows: each half is one strip.
        getwide15(index, glyph);
        if (half == Half::whole)
            putwide15(glyph, static_cast<std::int16_t>(x), top, colour);
        else if (half == Half::left)
            putnarrow15(glyph, static_cast<std::int16_t>(x), top, colour);
        else
            putnarrow15(glyph + 15, static_cast<std::int16_t>(x + 8), top, colour);
        return;
    }
    // Three strips of 24 rows: the halves meet after the middle strip's
    // fourth column, so each half is two strips with the other's bits of
    // the middle one masked off.
    getwide24(index, glyph);
    if (half == Half::whole) {
        putwide24(glyph, static_cast<std::int16_t>(x), top, colour);
        return;
    }
    // The halves meet at pixel 12, inside the middle strip, which covers pixels 8 to 15: its high
    // four bits belong to the left half and its low four to the right. The right half is put at x
    // + 8, where the middle strip begins, so its kept bits land on pixels 12 to 15.
    std::uint8_t part[narrow24bytes];
    const bool left = half == Half::left;
    for (int r = 0; r < 24; ++r) {
        const std::uint8_t middle = glyph[24 + r];
        part[r] = left ? glyph[r] : static_cast<std::uint8_t>(middle & 0x0F);
        part[24 + r] = left ? static_cast<std::uint8_t>(middle & 0xF0) : glyph[48 + r];
    }
    putnarrow24(part, static_cast<std::int16_t>(left ? x : x + 8), top, colour);
}

} // namespace

// Paints cell by cell, the background first and the glyph over it. A double-byte character is
// drawn whole when its right half follows in the same colours; otherwise each half is drawn in its
// own cell, as when the colour changes between them, one was overwritten, or the edge cut the
// right one off.
void paint_ansi_page(const AnsiPage& page, int dots)
{
    const AnsiGrid& grid = page.grid;
    for (int row = 0; row < grid.rows; ++row) {
        const int y = row * grid.cell_height;
        for (int column = 0; column < grid.columns; ++column) {
            const AnsiCell& c = page.at(row, column);
            const int x = column * grid.cell_width;
            fill_cell(x, y, grid, c.background);
            switch (c.kind) {
            case AnsiCell::Kind::blank:
                break;
            case AnsiCell::Kind::narrow:
                paint_narrow(c.lead, x, y, dots, c.foreground);
                break;
            case AnsiCell::Kind::left: {
                const std::uint16_t index = big5index(c.lead, c.trail);
                if (column + 1 < grid.columns) {
                    const AnsiCell& next = page.at(row, column + 1);
                    if (next.kind == AnsiCell::Kind::right && next.lead == c.lead && next.trail == c.trail &&
                        next.foreground == c.foreground && next.background == c.background) {
                        // Both backgrounds must be down before the whole glyph, which reaches into
                        // the next cell; that cell is then passed over.
                        fill_cell(x + grid.cell_width, y, grid, next.background);
                        paint_wide(index, Half::whole, x, y, dots, c.foreground);
                        ++column;
                        break;
                    }
                }
                paint_wide(index, Half::left, x, y, dots, c.foreground);
                break;
            }
            case AnsiCell::Kind::right:
                paint_wide(big5index(c.lead, c.trail), Half::right, x - grid.cell_width, y, dots, c.foreground);
                break;
            }
        }
    }
}

// ---- Input ----

namespace {

constexpr std::size_t piece_size = 64 * 1024;
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

} // namespace

bool AnsiInput::open(const std::string& path, std::string* error)
{
    // The converter matters only for UTF-8 input, so its failure is reported only then, before the
    // file is opened.
    if (utf8_ && !converter_.ok()) {
        *error = converter_.error();
        return false;
    }
    return input_.open(path, error);
}

bool AnsiInput::read_piece(std::string* bytes, std::string* error)
{
    bytes->resize(piece_size);
    const ssize_t got = input_.read(bytes->data(), piece_size);
    if (got < 0) {
        *error = "cannot read " + input_.name() + ": " + std::strerror(errno);
        return false;
    }
    bytes->resize(static_cast<std::size_t>(got));
    // Only a read of no bytes marks the end; a short one does not.
    ended_ = got == 0;
    return true;
}

// Gives the next piece of Big5. Without conversion, the bytes pass as they are and columns stays
// empty, so that feed() counts positions itself. With it, the loop reads on until there is output
// or the input ends.
AnsiInput::Got AnsiInput::next(std::string* big5, std::vector<std::uint32_t>* columns, std::string* error)
{
    columns->clear();
    big5->clear();
    if (!utf8_) {
        if (ended_ || !read_piece(big5, error))
            return ended_ ? Got::end : Got::failed;
        return ended_ ? Got::end : Got::piece;
    }
    // UTF-8: a piece may give nothing yet (a character's start held back).
    while (big5->empty()) {
        if (ended_)
            return Got::end;
        std::string bytes;
        if (!read_piece(&bytes, error))
            return Got::failed;
        // The sum is a new string, so convert() can clear carry_ without losing the bytes it
        // reads. At the end, bytes is empty and only what was carried is converted.
        if (!convert(carry_ + bytes, ended_, big5, columns, error))
            return Got::failed;
    }
    return Got::piece;
}

bool AnsiInput::convert(std::string_view bytes, bool at_end, std::string* big5, std::vector<std::uint32_t>* columns,
                        std::string* error)
{
    carry_.clear();
    if (!started_) {
        // Too few bytes yet to tell whether the input opens with the mark: EF BB alone is held
        // back until more comes or the input ends.
        if (!at_end && bytes.size() < byte_order_mark.size() && byte_order_mark.substr(0, bytes.size()) == bytes) {
            carry_ = bytes;
            return true;
        }
        started_ = true;
        if (bytes.substr(0, byte_order_mark.size()) == byte_order_mark) {
            bytes.remove_prefix(byte_order_mark.size());
            // The mark counts towards the byte positions in error messages, but not towards
            // column_.
            line_bytes_ = byte_order_mark.size();
        }
    }
    for (std::size_t i = 0; i < bytes.size();) {
        const std::string_view rest = bytes.substr(i);
        const std::size_t length = toolshared::utf8_length(rest.data(), rest.size());
        if (length == 0) {
            // A character split between two pieces is held back whole, before any counter moves;
            // at the end of the input it is an error instead.
            if (!at_end && toolshared::utf8_could_begin(rest)) {
                carry_ = rest;
                return true;
            }
            *error = "line " + std::to_string(line_) + " is not valid UTF-8 (byte " +
                     std::to_string(line_bytes_ + 1) + ")";
            return false;
        }
        ++column_;
        const std::size_t before = big5->size();
        if (length == 1)
            big5->push_back(rest[0]);
        else if (!converter_.convert_char(rest.substr(0, length), big5)) {
            // A character the converter lacks still takes one cell, and its line and column are
            // noted.
            big5->push_back('?');
            lacking_.add(line_, column_);
        }
        // One entry for each byte just added, so columns stays in step with big5: a two-byte
        // character puts its column in twice.
        columns->insert(columns->end(), big5->size() - before, column_);
        if (rest[0] == '\n') {
            ++line_;
            line_bytes_ = 0;
            column_ = 0;
        } else {
            line_bytes_ += length;
        }
        i += length;
    }
    return true;
}

} // namespace typetool
