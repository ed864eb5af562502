/*
 * Draws a set of font files as one indexed-colour picture and encodes it as a PNG. layout() first
 * decides which record goes where, giving rows of 32 codes with a 24-dot and a 15-dot place per
 * column, without looking at any font bytes. sheet_png() then sizes a Picture from the number of
 * rows, writes the headings and legend, and draws each place through a Glyph, which reads ink and
 * mark from the file's bytes. A slot number ties these together: it picks both the file in
 * sheet_png()'s array and its layout in layout_of(), so the two must keep the same order.
 */
#include "tools/sheet/sheet.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

#include "font/fontlayout.hpp"
#include "font/recordcodes.hpp"
#include "font/uaofont.hpp"
#include "platform/screen/pngencode.hpp"

namespace sheet {
namespace {

// The values are the pixel bytes themselves and index palette, so the two must stay in the same
// order and of the same length.
enum Colour : std::uint8_t { paper, ink, glyph_bg, drawn_bg, blank_bg, cut_bg, label_ink };

constexpr std::array<platform::Rgb, 7> palette{{
    {255, 255, 255}, {0, 0, 0}, {222, 222, 222}, {196, 220, 255}, {255, 200, 210}, {255, 190, 110}, {40, 70, 160},
}};

constexpr int per_row = 32;
constexpr int label = 4 * 12 + 10;           // room for four label characters
// Each pitch is wider than its glyphs, so that paper shows between neighbouring cells.
constexpr int pitch24 = 26, pitch15 = 18;      // cell pitch of the two sets
constexpr int panel24 = per_row * pitch24;
constexpr int between = 20;
// 58 + 832 + 20 + 576 + 4 = 1490 pixels; the 15-dot panel starts at x = 910.
constexpr int width = label + panel24 + between + per_row * pitch15 + 4;
constexpr int row_height = 27;

// Slots 0-7 are the eight files in fontlayout's order, 8 and 9 the two of
// our own in uaofontlayout's.
constexpr std::size_t uao24 = fontlayout.size(), uao15 = fontlayout.size() + 1;
const FontFileLayout& layout_of(std::size_t slot)
{
    // With eight files in fontlayout, slot 8 gives uaofontlayout[0] and slot 9 uaofontlayout[1].
    return slot < fontlayout.size() ? fontlayout[slot] : uaofontlayout[slot - fontlayout.size()];
}

constexpr std::size_t asc24 = fontslot(24, FontKind::singlebyte);
constexpr std::size_t asc15 = fontslot(15, FontKind::singlebyte);

struct Picture {
    int height;
    std::vector<std::uint8_t> pixels;
    void set(int x, int y, std::uint8_t c)
    {
        // Points outside the picture are dropped, so callers may draw over an edge without
        // clipping.
        if (x >= 0 && x < width && y >= 0 && y < height)
            pixels[static_cast<std::size_t>(y * width + x)] = c;
    }
};

// One record of one file, read from its bytes.
class Glyph {
public:
    Glyph(const SheetFile& file, std::size_t slot, std::size_t record)
        : file_(file), layout_(layout_of(slot)), record_(record)
    { }

    bool ink(int x, int y) const
    {
        // Rows are packed one after another, the leftmost dot in the high bit. At 24 dots wide a
        // row takes 3 bytes, so x = 10, y = 2 is byte 2 * 3 + 1 = 7 of the record, bit 5. This
        // relies on the width being a multiple of 8.
        const std::size_t at = record_ * static_cast<std::size_t>(layout_.recordbytes) +
                               static_cast<std::size_t>(y * (layout_.width / 8) + x / 8);
        // A record past the end of a short file reads as no ink instead of reading out of bounds.
        return at < file_.bytes.size() && (file_.bytes[at] >> (7 - x % 8) & 1) != 0;
    }
    Mark mark() const
    {
        // A given mark wins over the ink. Records beyond the end of marks are judged by their
        // dots, like those of a file without marks.
        if (record_ < file_.marks.size())
            return file_.marks[record_];
        for (int y = 0; y < layout_.height; ++y)
            for (int x = 0; x < layout_.width; ++x)
                if (ink(x, y))
                    return Mark::glyph;
        return Mark::blank;
    }
    // The columns its background covers: a 24-dot single-byte glyph keeps
    // to the 12 columns of its advance.
    int usable() const { return layout_.kind == FontKind::singlebyte && layout_.dots == 24 ? 12 : layout_.width; }
    const FontFileLayout& layout() const { return layout_; }

private:
    // Held by reference: the SheetFile must outlive the Glyph.
    const SheetFile& file_;
    const FontFileLayout& layout_;
    std::size_t record_;
};

std::uint8_t background(Mark m)
{
    switch (m) {
    case Mark::glyph: return glyph_bg;
    case Mark::drawn: return drawn_bg;
    case Mark::cut: return cut_bg;
    default: return blank_bg;
    }
}

void draw_cell(Picture& p, int x, int y, const Glyph& g)
{
    // Asked once per cell, since mark() may scan the whole record.
    const std::uint8_t bg = background(g.mark());
    for (int cy = 0; cy < g.layout().height; ++cy)
        for (int cx = 0; cx < g.layout().width; ++cx) {
            // Ink is drawn even beyond usable(), where a glyph without ink leaves paper; stray
            // dots there stay visible.
            if (g.ink(cx, cy))
                p.set(x + cx, y + cy, ink);
            else if (cx < g.usable())
                p.set(x + cx, y + cy, bg);
        }
}

// Paints only the ink of each character, leaving what lies beneath. The character's byte is its
// record number in the single-byte file at slot.
void draw_text(Picture& p, int x, int y, const std::string& text, const SheetFile& ascii, std::size_t slot)
{
    // Unsigned, so that a byte from 0x80 up is not turned into a huge record number.
    for (unsigned char c : text) {
        const Glyph g(ascii, slot, c);
        for (int cy = 0; cy < g.layout().height; ++cy)
            for (int cx = 0; cx < g.layout().width; ++cx)
                if (g.ink(cx, cy))
                    p.set(x + cx, y + cy, label_ink);
        // The same step for either font, so a four-character label takes 48 pixels and fits in
        // label.
        x += 12;
    }
}

// A record of the sheet: which file's record it shows.
struct Place {
    std::size_t slot;
    std::size_t record;
};

// A row of the sheet: the label and up to 32 records of each set.
struct Row {
    std::string label;
    // A column left without a place is a code that no record has; it stays paper, unlike a blank
    // record, which gets a background.
    std::array<std::optional<Place>, per_row> big{};   // 24-dot
    std::array<std::optional<Place>, per_row> small{}; // 15-dot
};

// Builds the rows top to bottom: eight of single bytes, then one for each block of 32 double-byte
// codes that holds at least one record. Blocks without records get no row.
std::vector<Row> layout(bool with_uao)
{
    std::vector<Row> rows;
    char name[8];
    for (int start = 0; start < 256; start += per_row) {
        Row row;
        std::snprintf(name, sizeof name, "%02X", start);
        row.label = name;
        for (std::size_t i = 0; i < per_row; ++i) {
            row.big[i] = Place{asc24, static_cast<std::size_t>(start) + i};
            row.small[i] = Place{asc15, static_cast<std::size_t>(start) + i};
        }
        rows.push_back(row);
    }
    // Double-byte records by code: each code's records in the two sets,
    // which lay out their files alike.
    std::map<std::uint16_t, std::pair<Place, Place>> by_code;
    for (FontKind kind : {FontKind::standard, FontKind::special, FontKind::supplementary}) {
        // The 24-dot file's codes serve both sets, so record r must mean the same code in each.
        // Code 0 marks a record to leave out, and a code met again replaces the earlier places.
        const std::vector<std::uint16_t> codes = recordcodes(fontfilelayout(24, kind));
        for (std::size_t r = 0; r < codes.size(); ++r)
            if (codes[r])
                by_code[codes[r]] = {Place{fontslot(24, kind), r}, Place{fontslot(15, kind), r}};
    }
    // Added last, so these records would win over one of the eight files' for the same code.
    for (std::size_t r = 0; with_uao && r < static_cast<std::size_t>(uaorecords); ++r)
        by_code[uaorecordcode(static_cast<int>(r))] = {Place{uao24, r}, Place{uao15, r}};
    // The map gives the codes in ascending order, so those of one row come together and comparing
    // with the last label is enough to know when a new row starts.
    for (const auto& [code, places] : by_code) {
        // Clears the low five bits: code A145 gives row A140 and column 5. It works because
        // per_row is a power of two.
        const int row_start = code & ~(per_row - 1);
        std::snprintf(name, sizeof name, "%04X", row_start);
        // The single-byte labels have two digits and these four, so the first double-byte code
        // opens a row of its own. rows is not empty here, as the single-byte rows are already in
        // it.
        if (rows.back().label != name) {
            rows.push_back(Row{});
            rows.back().label = name;
        }
        const std::size_t column = static_cast<std::size_t>(code - row_start);
        rows.back().big[column] = places.first;
        rows.back().small[column] = places.second;
    }
    return rows;
}

} // namespace

std::vector<std::uint8_t> sheet_png(const std::array<SheetFile, 8>& files, std::string* error)
{
    // With both extra files not shown, layout() leaves their codes out and no rows are added.
    return sheet_png(files, {SheetFile{{}, {}, false}, SheetFile{{}, {}, false}}, error);
}

std::vector<std::uint8_t> sheet_png(const std::array<SheetFile, 8>& eight, const std::array<SheetFile, 2>& uao,
                                    std::string* error)
{
    // The eight, then the two, so that the indexes match the slots uao24 and uao15. Only spans are
    // copied; the bytes stay the caller's and must last through the call.
    std::array<SheetFile, 10> files;
    std::copy(eight.begin(), eight.end(), files.begin());
    std::copy(uao.begin(), uao.end(), files.begin() + static_cast<std::ptrdiff_t>(eight.size()));
    // One of the two is enough to add the rows; the other's cells then stay empty by the shown
    // test below.
    const std::vector<Row> rows = layout(uao[0].shown || uao[1].shown);
    constexpr int top = 4 + 2 * row_height;
    // Two lines of headings, the rows and a margin: eight rows alone give 58 + 8 * 27 + 4 = 278
    // pixels.
    Picture p{top + static_cast<int>(rows.size()) * row_height + 4, {}};
    p.pixels.assign(static_cast<std::size_t>(width * p.height), paper);
    const std::size_t label_slot = files[asc24].shown ? asc24 : asc15;
    const SheetFile& ascii = files[label_slot];
    draw_text(p, 4, 2, "24-dot", ascii, label_slot);
    draw_text(p, label + panel24 + between, 2, "15-dot", ascii, label_slot);
    // The legend names only the marks the sheet can show: files read from a
    // disk say only whether a record has ink.
    const bool marked =
        std::any_of(files.begin(), files.end(), [](const SheetFile& f) { return f.shown && !f.marks.empty(); });
    draw_text(p, label, 2 + row_height,
              marked ? "grey: font  blue: drawn  pink: blank  orange: cut" : "grey: glyph  pink: blank", ascii,
              label_slot);
    int y = top;
    for (const Row& row : rows) {
        draw_text(p, 4, y, row.label, ascii, label_slot);
        for (std::size_t i = 0; i < per_row; ++i) {
            const int column = static_cast<int>(i);
            // Places are made for both sets whatever was read, so a file not shown is skipped
            // here.
            if (const auto& r = row.big[i]; r && files[r->slot].shown)
                draw_cell(p, label + column * pitch24, y, Glyph(files[r->slot], r->slot, r->record));
            // Four pixels down sets a 15-dot glyph about midway beside a 24-dot one, with 4 lines
            // above and 5 below.
            if (const auto& r = row.small[i]; r && files[r->slot].shown)
                draw_cell(p, label + panel24 + between + column * pitch15, y + 4,
                          Glyph(files[r->slot], r->slot, r->record));
        }
        y += row_height;
    }
    // Light compression: the sheet is large and mostly flat.
    return platform::encode_png(width, p.height, palette, p.pixels, platform::PngEffort::fast, error);
}

} // namespace sheet
