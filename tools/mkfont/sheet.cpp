/*
 * Draws all the records of a font set into one palette image and encodes it as PNG. layout first
 * arranges pointers to the records into rows of 32 codes, the single-byte rows before the
 * double-byte ones; sheetpng then sizes the picture from the number of rows and paints labels and
 * cells into it. The code relies on the order of set.files: 0 to 2 are the 24-dot double-byte
 * files, 3 the 24-dot single-byte file, and 4 to 7 the same in 15-dot. The rows point into the
 * set, so it must outlive them.
 */
#include "tools/mkfont/sheet.hpp"

#include "platform/pngencode.hpp"

#include <array>
#include <map>

namespace mkfont {
namespace {

// The values are indices into palette and are what Picture stores for each pixel, so the two lists
// must keep the same order.
enum Colour : std::uint8_t { paper, ink, glyphbg, drawnbg, blankbg, cutbg, labelink };

constexpr std::array<platform::Rgb, 7> palette{{
    {255, 255, 255}, {0, 0, 0}, {222, 222, 222}, {196, 220, 255}, {255, 200, 210}, {255, 190, 110}, {40, 70, 160},
}};

constexpr int perrow = 32;
constexpr int label = 4 * 12 + 10;           // room for four label characters
constexpr int pitch24 = 26, pitch15 = 18;      // cell pitch of the two sets
constexpr int panel24 = perrow * pitch24;
constexpr int between = 20;
// With the values above this is 58 + 832 + 20 + 576 + 4 = 1490 pixels.
constexpr int width = label + panel24 + between + perrow * pitch15 + 4;
constexpr int rowheight = 27;

struct Picture {
    int height;
    std::vector<std::uint8_t> pixels;
    // Points outside the picture are dropped, so the drawing functions need no bounds checks of
    // their own.
    void set(int x, int y, std::uint8_t c)
    {
        if (x >= 0 && x < width && y >= 0 && y < height)
            pixels[static_cast<std::size_t>(y * width + x)] = c;
    }
};

// A row of the sheet: the label and up to 32 records of each set.
struct Row {
    std::string label;
    std::array<const Record*, perrow> big{};   // 24-dot
    std::array<const Record*, perrow> small{}; // 15-dot
};

// A cut glyph shows as cut whatever its outcome, so that test comes first. Both kinds of blank, no
// character and no glyph in the font, share one colour.
std::uint8_t background(const Record& r)
{
    if (r.cut)
        return cutbg;
    switch (r.outcome) {
    case Outcome::glyph: return glyphbg;
    case Outcome::drawn: return drawnbg;
    default: return blankbg;
    }
}

// Only the first usable columns get a background, but ink is drawn across the whole cell, so ink
// that strays past the usable part still shows.
void drawcell(Picture& p, int x, int y, const Record& r, int usable)
{
    for (int cy = 0; cy < r.cell.height; ++cy)
        for (int cx = 0; cx < r.cell.width; ++cx) {
            if (r.cell.ink(cx, cy))
                p.set(x + cx, y + cy, ink);
            else if (cx < usable)
                p.set(x + cx, y + cy, background(r));
        }
}

// Looks each byte up as a record number, so ascii must hold its records in byte order. The
// unsigned char keeps bytes from 0x80 up from becoming negative indices. Only ink is painted, in
// steps of 12 columns.
void drawtext(Picture& p, int x, int y, const std::string& text, const FontFile& ascii)
{
    for (unsigned char c : text) {
        const Cell& cell = ascii.records[c].cell;
        for (int cy = 0; cy < cell.height; ++cy)
            for (int cx = 0; cx < cell.width; ++cx)
                if (cell.ink(cx, cy))
                    p.set(x + cx, y + cy, labelink);
        x += 12;
    }
}

std::vector<Row> layout(const FontSet& set)
{
    std::vector<Row> rows;
    char name[8];
    for (int start = 0; start < 256; start += perrow) {
        Row row;
        std::snprintf(name, sizeof name, "%02X", start);
        row.label = name;
        for (int i = 0; i < perrow; ++i) {
            row.big[static_cast<std::size_t>(i)] = &set.files[3].records[static_cast<std::size_t>(start + i)];
            row.small[static_cast<std::size_t>(i)] = &set.files[7].records[static_cast<std::size_t>(start + i)];
        }
        rows.push_back(row);
    }
    // Double-byte records by code: each code's records in the two sets.
    std::map<std::uint16_t, std::pair<const Record*, const Record*>> bycode;
    // Record r of file f and record r of file f + 4 are taken to be the same code in the two
    // sizes; the code is read from the 24-dot one alone. The map sorts the codes across the three
    // files, and where a code repeats, the last record replaces the earlier ones.
    for (int f : {0, 1, 2})
        for (std::size_t r = 0; r < set.files[static_cast<std::size_t>(f)].records.size(); ++r)
            bycode[set.files[static_cast<std::size_t>(f)].records[r].code] = {
                &set.files[static_cast<std::size_t>(f)].records[r], &set.files[static_cast<std::size_t>(f + 4)].records[r]};
    for (const auto& [code, records] : bycode) {
        // Clears the low five bits: code A15E gives row A140 and column 1E, which is 30.
        const int rowstart = code & ~(perrow - 1);
        // The comma expression writes the new label into name before comparing, and the lines
        // below reuse it. rows already holds the single-byte rows, so the comparison does run.
        // Codes come in ascending order, so checking the last row is enough, and a row without any
        // code is never made.
        if (rows.empty() || rows.back().label != (std::snprintf(name, sizeof name, "%04X", rowstart), name)) {
            rows.push_back(Row{});
            rows.back().label = name;
        }
        const std::size_t column = static_cast<std::size_t>(code - rowstart);
        rows.back().big[column] = records.first;
        rows.back().small[column] = records.second;
    }
    return rows;
}

} // namespace

std::vector<std::uint8_t> sheetpng(const FontSet& set, std::string* error)
{
    const std::vector<Row> rows = layout(set);
    constexpr int top = 4 + 2 * rowheight;
    // The height is the header, 27 pixels a row and a margin of 4: ten rows give 58 + 270 + 4 =
    // 332. The pixels are filled in afterwards because their number depends on it.
    Picture p{top + static_cast<int>(rows.size()) * rowheight + 4, {}};
    p.pixels.assign(static_cast<std::size_t>(width * p.height), paper);
    const FontFile& ascii = set.files[3];
    drawtext(p, 4, 2, "24-dot", ascii);
    drawtext(p, label + panel24 + between, 2, "15-dot", ascii);
    drawtext(p, label, 2 + rowheight, "grey: font  blue: drawn  pink: blank  orange: cut", ascii);
    int y = top;
    for (const Row& row : rows) {
        drawtext(p, 4, y, row.label, ascii);
        for (int i = 0; i < perrow; ++i) {
            // A null pointer marks a column with no record, which stays paper. In a cell 16
            // columns wide just the first 12 get a background.
            if (const Record* r = row.big[static_cast<std::size_t>(i)])
                drawcell(p, label + i * pitch24, y, *r, r->cell.width == 16 ? 12 : r->cell.width);
            if (const Record* r = row.small[static_cast<std::size_t>(i)])
                drawcell(p, label + panel24 + between + i * pitch15, y + 4, *r, r->cell.width);
        }
        y += rowheight;
    }
    return platform::encode_png(width, p.height, palette, p.pixels, platform::PngEffort::fast, error);
}

} // namespace mkfont
