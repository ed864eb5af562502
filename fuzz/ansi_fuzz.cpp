// big5vga-type --ansi's interpreter over random BBS art, fed in random
// pieces (with input columns for some, as for converted UTF-8), on either
// font set's grid, stopped early by its page callback when the input asks.
// Checked on every page handed over: it has the grid's cells; every cell's
// colours are what the attributes can make (foreground 0-15, background
// 0-7); a blank cell has no character bytes. No page comes after the
// callback said stop, nor after the end once SUB is seen; there are never
// more pages than bytes fed, plus the last.
//
// Input: mode (1 byte: bit 0 the 24-dot grid; bits 1-4 the tab stops),
// stop (1 byte: the page after which the callback stops, 0 never), pieces
// (1 byte: 1 + its value modulo 16), the length of each piece but the last
// (1 byte: 1 + its value), then the text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzzinput.hpp"
#include "tools/type/ansi.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const auto mode = in.take<std::uint8_t>();
    const auto stop = in.take<std::uint8_t>();
    const int count = 1 + in.take<std::uint8_t>() % 16;
    std::vector<std::size_t> lengths;
    for (int i = 0; i + 1 < count; ++i)
        lengths.push_back(1 + in.take<std::uint8_t>());
    const std::string text(reinterpret_cast<const char*>(in.rest()), in.left());

    const typetool::AnsiGrid grid = typetool::ansi_grid((mode & 1) ? 24 : 15);
    std::size_t pages = 0;
    bool stopped = false;
    std::size_t fed = 0;
    typetool::AnsiScreen screen(grid, (mode >> 1) % 16, [&](const typetool::AnsiPage& page) {
        FUZZ_CHECK(!stopped, "a page after the callback said stop");
        ++pages;
        FUZZ_CHECK(pages <= fed + 1, "page %zu after %zu bytes", pages, fed);
        FUZZ_CHECK(page.grid.columns == grid.columns && page.grid.rows == grid.rows &&
                       page.cells.size() == static_cast<std::size_t>(grid.columns * grid.rows),
                   "a page of %zu cells", page.cells.size());
        for (const typetool::AnsiCell& cell : page.cells) {
            FUZZ_CHECK(cell.foreground < 16 && cell.background < 8, "colours %d on %d", cell.foreground,
                       cell.background);
            FUZZ_CHECK(cell.kind != typetool::AnsiCell::Kind::blank || (cell.lead == 0 && cell.trail == 0),
                       "a blank cell holding %d %d", cell.lead, cell.trail);
        }
        if (stop != 0 && pages == stop)
            stopped = true;
        return !stopped;
    });

    std::size_t at = 0;
    std::size_t piece_number = 0;
    bool going = true;
    while (going && at < text.size()) {
        const std::size_t length = piece_number < lengths.size() ? lengths[piece_number] : text.size() - at;
        const std::string piece = text.substr(at, length);
        at += piece.size();
        const bool ended_before = screen.ended();
        const std::size_t pages_before = pages;
        fed += piece.size();
        if (piece_number++ % 2 == 1) {
            // Columns as a converter gives them: from 1, never falling.
            std::vector<std::uint32_t> columns(piece.size());
            std::uint32_t column = 1;
            for (std::size_t i = 0; i < piece.size(); ++i) {
                columns[i] = column;
                column += static_cast<std::uint8_t>(piece[i]) & 1;
            }
            going = screen.feed(piece, columns);
        } else {
            going = screen.feed(piece);
        }
        if (ended_before)
            FUZZ_CHECK(pages == pages_before, "a page from bytes after the end");
        FUZZ_CHECK(going == !stopped, "feed says %d, the callback stopped %d", going, stopped);
    }
    if (going)
        screen.finish();
    FUZZ_CHECK(pages >= 1 || stopped, "no page at all");
    return 0;
}
