#include "ansi/painter.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "font/big5index.hpp"
#include "font/fontlayout.hpp"
#include "font/glyphfetch.hpp"
#include "font/uaofont.hpp"
#include "platform/screen/blockimage.hpp"
#include "platform/screen/graphics.hpp"
#include "render/strip.hpp"
#include "render/writers.hpp"

namespace ansi {

namespace {

// How a 15-row glyph fills the 16th row of its cell.
enum class Fill : std::uint8_t {
    blank,  // every other character: the row stays the background
    repeat, // box lines, blocks, triangles: the 15th row again, so they join
    shade,  // the shades: the 14th row, so their dot pattern goes on
};

// Code page 437: the shades B0-B2, then lines and blocks B3-DF.
Fill fill_of_single(std::uint8_t glyph)
{
    if (glyph >= 0xB0 && glyph <= 0xB2)
        return Fill::shade;
    if (glyph >= 0xB3 && glyph <= 0xDF)
        return Fill::repeat;
    return Fill::blank;
}

// Big5's box drawing, blocks and triangles (U+2500-U+259F, U+25E2-U+25E5):
// A15A, A262-A2AE, and the ETEN forms F9DD-F9FD; F9FE is the shade.
Fill fill_of_double(std::uint8_t lead, std::uint8_t trail)
{
    const unsigned code = static_cast<unsigned>(lead) << 8 | trail;
    if (code == 0xF9FE)
        return Fill::shade;
    if (code == 0xA15A || (code >= 0xA262 && code <= 0xA27E) || (code >= 0xA2A1 && code <= 0xA2AE) ||
        (code >= 0xF9DD && code <= 0xF9FD))
        return Fill::repeat;
    return Fill::blank;
}

// A block image of up to a row of the screen at 24 dots, for the
// backgrounds and underlines.
constexpr int fill_width = 640;
constexpr int fill_height = 24;
constexpr std::size_t fill_bytes =
    platform::image_header_bytes + fill_height * platform::row_bytes(fill_width) + platform::image_trailer_bytes;

// Fills width x height pixels at (x, y) with colour, through one block image.
void fill(int x, int y, int width, int height, std::uint8_t colour)
{
    width = std::min(width, fill_width);
    height = std::min(height, fill_height);
    if (width <= 0 || height <= 0)
        return;
    std::uint8_t image[fill_bytes];
    platform::write_word(image, static_cast<unsigned>(width - 1));
    platform::write_word(image + 2, static_cast<unsigned>(height - 1));
    const std::size_t planebytes = platform::plane_bytes(width);
    std::uint8_t* row = image + platform::image_header_bytes;
    for (int plane = 0; plane < platform::image_planes; ++plane) {
        const std::uint8_t bits = (colour >> (platform::image_planes - 1 - plane)) & 1 ? 0xFF : 0x00;
        std::memset(row + static_cast<std::size_t>(plane) * planebytes, bits, planebytes);
    }
    const std::size_t rowbytes = platform::row_bytes(width);
    for (int r = 1; r < height; ++r)
        std::memcpy(row + static_cast<std::size_t>(r) * rowbytes, row, rowbytes);
    putimage(x, y, image, COPY_PUT);
}

// strips of 15 rows made 16, the last from fill.
void paint_strips16(const std::uint8_t* glyph, int strips, int x, int y, Fill how, std::uint8_t colour)
{
    for (int k = 0; k < strips; ++k) {
        std::uint8_t strip[16];
        std::memcpy(strip, glyph + 15 * k, 15);
        strip[15] = how == Fill::shade ? strip[13] : strip[14];
        putstrip(strip, 16, static_cast<std::int16_t>(x + 8 * k), static_cast<std::int16_t>(y), colour);
    }
}

void paint_single(std::uint8_t glyph_code, int x, int y, const Look& look, std::uint8_t colour)
{
    std::uint8_t glyph[narrow24bytes];
    const auto left = static_cast<std::int16_t>(x);
    const auto top = static_cast<std::int16_t>(y);
    if (look.dots == 24) {
        getnarrow24(glyph_code, glyph);
        putnarrow24(glyph, left, top, colour);
        return;
    }
    getnarrow15(glyph_code, glyph);
    const Fill how = look.join ? fill_of_single(glyph_code) : Fill::blank;
    if (how == Fill::blank)
        putnarrow15(glyph, left, top, colour);
    else
        paint_strips16(glyph, 1, x, y, how, colour);
}

// A box filling the two cells of a character with no glyph (strip-major,
// rows of a set's double-byte glyph): its edges one pixel inside the glyph,
// so that boxes side by side stay apart.
void box_glyph(int dots, std::uint8_t* glyph)
{
    const int width = dots == 24 ? 24 : 16;
    const int height = dots == 24 ? 24 : 15;
    std::memset(glyph, 0, static_cast<std::size_t>(width / 8 * height));
    const auto set = [&](int x, int r) { glyph[x / 8 * height + r] |= static_cast<std::uint8_t>(0x80 >> x % 8); };
    for (int x = 1; x <= width - 2; ++x) {
        set(x, 1);
        set(x, height - 2);
    }
    for (int r = 1; r <= height - 2; ++r) {
        set(1, r);
        set(width - 2, r);
    }
}

// The glyph of a pair into glyph (strip-major): from the eight files where
// they hold the code, else from the two files of our own, else a box.
// Returns whether it is a box.
bool fetch_double(std::uint8_t lead, std::uint8_t trail, int dots, std::uint8_t* glyph)
{
    const std::uint16_t index = big5index(lead, trail);
    if (indexhasrecord(index)) {
        if (dots == 15)
            getwide15(index, glyph);
        else
            getwide24(index, glyph);
        return false;
    }
    if (getuao(dots, static_cast<std::uint16_t>(lead << 8 | trail), glyph))
        return false;
    box_glyph(dots, glyph);
    return true;
}

// Paints a double-byte glyph with its left edge at x: whole, or one half.
// Returns whether it was drawn as a box.
enum class Half { whole, left, right };
bool paint_double(std::uint8_t lead, std::uint8_t trail, Half half, int x, int y, const Look& look, std::uint8_t colour)
{
    std::uint8_t glyph[wide24bytes];
    const bool boxed = fetch_double(lead, trail, look.dots, glyph);
    const auto top = static_cast<std::int16_t>(y);
    if (look.dots == 15) {
        // Two strips of 15 rows: each half is one strip.
        const Fill how = look.join && !boxed ? fill_of_double(lead, trail) : Fill::blank;
        const std::uint8_t* first = half == Half::right ? glyph + 15 : glyph;
        const int left = half == Half::right ? x + 8 : x;
        const int strips = half == Half::whole ? 2 : 1;
        if (how != Fill::blank)
            paint_strips16(first, strips, left, y, how, colour);
        else if (half == Half::whole)
            putwide15(glyph, static_cast<std::int16_t>(x), top, colour);
        else
            putnarrow15(first, static_cast<std::int16_t>(left), top, colour);
        return boxed;
    }
    // Three strips of 24 rows: the halves meet after the middle strip's
    // fourth column, so each half is two strips with the other's bits of
    // the middle one masked off.
    if (half == Half::whole) {
        putwide24(glyph, static_cast<std::int16_t>(x), top, colour);
        return boxed;
    }
    std::uint8_t part[narrow24bytes];
    const bool left = half == Half::left;
    for (int r = 0; r < 24; ++r) {
        const std::uint8_t middle = glyph[24 + r];
        part[r] = left ? glyph[r] : static_cast<std::uint8_t>(middle & 0x0F);
        part[24 + r] = left ? static_cast<std::uint8_t>(middle & 0xF0) : glyph[48 + r];
    }
    putnarrow24(part, static_cast<std::int16_t>(left ? x : x + 8), top, colour);
    return boxed;
}

// Two columns of dots made one: the 8 columns of a strip byte as 4, each
// set where either of its two was.
std::uint8_t fold(std::uint8_t strip)
{
    std::uint8_t four = 0;
    for (int k = 0; k < 4; ++k)
        if (strip & (0xC0 >> (2 * k)))
            four = static_cast<std::uint8_t>(four | (0x8 >> k));
    return four;
}

// A double-byte glyph narrowed to one cell, every two columns of dots
// folded into one: 16 columns into a cell's 8 at 15 dots, 24 into 12 at 24.
// Returns whether the glyph was a box (fetch_double).
bool paint_narrowed(std::uint16_t code, int x, int y, const Look& look, std::uint8_t colour)
{
    const auto lead = static_cast<std::uint8_t>(code >> 8);
    const auto trail = static_cast<std::uint8_t>(code & 0xFF);
    std::uint8_t glyph[wide24bytes];
    const bool boxed = fetch_double(lead, trail, look.dots, glyph);
    std::uint8_t narrow[narrow24bytes]{};
    const auto top = static_cast<std::int16_t>(y);
    if (look.dots == 15) {
        for (int r = 0; r < 15; ++r)
            narrow[r] = static_cast<std::uint8_t>(fold(glyph[r]) << 4 | fold(glyph[15 + r]));
        const Fill how = look.join && !boxed ? fill_of_double(lead, trail) : Fill::blank;
        if (how == Fill::blank)
            putnarrow15(narrow, static_cast<std::int16_t>(x), top, colour);
        else
            paint_strips16(narrow, 1, x, y, how, colour);
        return boxed;
    }
    for (int r = 0; r < 24; ++r) {
        narrow[r] = static_cast<std::uint8_t>(fold(glyph[r]) << 4 | fold(glyph[24 + r]));
        narrow[24 + r] = static_cast<std::uint8_t>(fold(glyph[48 + r]) << 4);
    }
    putnarrow24(narrow, static_cast<std::int16_t>(x), top, colour);
    return boxed;
}

// The underline's pixel row in its cell: above the last, so that a row of
// the cell's own background always lies under it. On the last row, the
// underline of a reversed cell, in the glyph's colour, which is the
// background of the cells around it, ran into the cell below and was not
// seen.
int underline_row(const Grid& grid) { return grid.cell_height - 2; }

// What one cell shows: its background, and whether its glyph and
// underline are drawn.
struct Shown {
    std::uint8_t background;
    bool ink;
};

Shown shown_of(const Cell& c, const Look& look)
{
    const bool blinking = (c.flags & cellflag::blink) != 0;
    Shown s{c.background, true};
    if (blinking && look.ice && s.background < 8)
        s.background = static_cast<std::uint8_t>(s.background + 8);
    if ((c.flags & cellflag::conceal) != 0 || (blinking && !look.ice && !look.blink_on))
        s.ink = false;
    return s;
}

// One thing painted: a cell alone, or a pair of cells as one character.
struct Unit {
    int column;
    bool pair;
};

// Returns whether a character was drawn as a box for want of its glyph
// (a UTF-8 character that Big5 has no form of is a box of its own).
bool paint_glyphs(std::span<const Cell> row, std::span<const Character> characters, const Unit& u, int y,
                  const Look& look, const Grid& grid)
{
    const int x = u.column * grid.cell_width;
    const Cell& a = row[static_cast<std::size_t>(u.column)];
    if (!u.pair) {
        const Shown s = shown_of(a, look);
        if (!s.ink)
            return false;
        const std::uint16_t narrow = characters.empty() ? 0 : characters[static_cast<std::size_t>(u.column)].narrow;
        const std::uint8_t glyph = (a.flags & cellflag::line_drawing) ? line_drawing_glyph(a.byte) : a.byte;
        bool boxed = false;
        if (a.flags & (cellflag::left_half | cellflag::right_half)) {
            // Half of a two-cell character whose other half is gone: blank.
        } else if (narrow != 0) {
            boxed = paint_narrowed(narrow, x, y, look, a.foreground);
        } else if (glyph != ' ') {
            paint_single(glyph, x, y, look, a.foreground);
        }
        if (a.flags & cellflag::underline)
            fill(x, y + underline_row(grid), grid.cell_width, 1, a.foreground);
        return boxed;
    }
    const Cell& b = row[static_cast<std::size_t>(u.column + 1)];
    const Shown sa = shown_of(a, look);
    const Shown sb = shown_of(b, look);
    bool boxed = false;
    if ((a.flags & cellflag::left_half) && a.byte == 0) {
        // A UTF-8 character of two cells with no Big5 form.
        if (sa.ink)
            paint_box(x, y, look, a.foreground);
    } else if (sa.ink && sb.ink && a.foreground == b.foreground) {
        boxed = paint_double(a.byte, b.byte, Half::whole, x, y, look, a.foreground);
    } else {
        if (sa.ink)
            boxed = paint_double(a.byte, b.byte, Half::left, x, y, look, a.foreground);
        if (sb.ink)
            boxed = paint_double(a.byte, b.byte, Half::right, x, y, look, b.foreground) || boxed;
    }
    if (sa.ink && (a.flags & cellflag::underline))
        fill(x, y + underline_row(grid), grid.cell_width, 1, a.foreground);
    if (sb.ink && (b.flags & cellflag::underline))
        fill(x + grid.cell_width, y + underline_row(grid), grid.cell_width, 1, b.foreground);
    return boxed;
}

bool pair(const Cell& lead, const Cell& trail)
{
    const Cell both[2] = {lead, trail};
    return pairs_at(both, 0);
}

} // namespace

Grid grid_of(int dots)
{
    if (dots == 24)
        return {12, 24, 640 / 12};
    return {8, 16, 640 / 8};
}

void paint_box(int x, int y, const Look& look, std::uint8_t colour)
{
    std::uint8_t glyph[wide24bytes];
    box_glyph(look.dots, glyph);
    if (look.dots == 15)
        putwide15(glyph, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), colour);
    else
        putwide24(glyph, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), colour);
}

Boxes paint_row(std::span<const Cell> row, int y, const Look& look, int first, int last)
{
    return paint_row(row, {}, y, look, first, last);
}

Boxes paint_row(std::span<const Cell> row, std::span<const Character> characters, int y, const Look& look, int first,
                int last)
{
    const Grid grid = grid_of(look.dots);
    const int size = std::min(static_cast<int>(row.size()), grid.columns);
    if (last < 0 || last >= size)
        last = size - 1;
    first = std::max(first, 0);
    std::array<Unit, 640 / 8> units;
    std::size_t count = 0;
    for (int c = 0; c < size;) {
        const bool paired = !look.cp437 && c + 1 < size && pair(row[static_cast<std::size_t>(c)],
                                                                 row[static_cast<std::size_t>(c + 1)]);
        const int end = paired ? c + 1 : c;
        if (end >= first && c <= last)
            units[count++] = {c, paired};
        c = end + 1;
    }
    Boxes boxes;
    const auto tally = [&boxes](bool boxed, int column) {
        if (!boxed)
            return;
        if (boxes.count++ == 0)
            boxes.first_column = column;
    };
    if (count == 0)
        return boxes;
    if (look.dots == 24) {
        // A 24-dot single-byte glyph is 16 pixels wide in its 12: the next
        // cell's background covers its last 4 columns, as on the terminal
        // it was drawn for, so each cell is painted whole before the next.
        for (std::size_t i = 0; i < count; ++i) {
            const Unit& u = units[i];
            const int cells = u.pair ? 2 : 1;
            for (int k = 0; k < cells; ++k)
                fill((u.column + k) * grid.cell_width, y, grid.cell_width, grid.cell_height,
                     shown_of(row[static_cast<std::size_t>(u.column + k)], look).background);
            tally(paint_glyphs(row, characters, u, y, look, grid), u.column);
        }
        return boxes;
    }
    // 15 dots: every glyph stays in its cells, so the backgrounds go first,
    // a run of one colour at a time.
    const int begin = units[0].column;
    const int end = units[count - 1].column + (units[count - 1].pair ? 1 : 0);
    for (int c = begin; c <= end;) {
        const std::uint8_t colour = shown_of(row[static_cast<std::size_t>(c)], look).background;
        int run = c + 1;
        while (run <= end && shown_of(row[static_cast<std::size_t>(run)], look).background == colour)
            ++run;
        fill(c * grid.cell_width, y, (run - c) * grid.cell_width, grid.cell_height, colour);
        c = run;
    }
    for (std::size_t i = 0; i < count; ++i)
        tally(paint_glyphs(row, characters, units[i], y, look, grid), units[i].column);
    return boxes;
}

} // namespace ansi
