// The ANSI screen engine (ansi/: parser and screen) over random bytes, fed
// in random pieces (with input columns for some, as for converted UTF-8),
// in a file's or a terminal's line-feed mode, at either screen size.
// Checked after every piece: the cursor is on the screen; every cell's
// colours are VGA colours and its flags known ones, line drawing only on
// bytes that have a drawing character; on a UTF-8 screen every row has a
// Character a cell and no cell is more than one of single and the two
// halves; the lowest row used is a row or -1;
// rows handed on as scrolled off are whole rows; answers are control
// sequences. Once a file has ended at Ctrl+Z, later pieces change nothing.
// At the end the screen equals one fed the whole text at once: pieces never
// change what the bytes mean.
//
// Input: mode (1 byte: bit 0 the terminal's line feeds; bit 1 the 24-dot
// screen of 53x20; bits 2-5 the tab width; bit 6 no double-byte
// characters; bit 7 UTF-8), pieces (1 byte: 1 + its value modulo 16), the length of each
// piece but the last (1 byte: 1 + its value), then the text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ansi/screen.hpp"
#include "fuzz/fuzzinput.hpp"

namespace {

constexpr std::uint8_t known_flags = ansi::cellflag::blink | ansi::cellflag::conceal | ansi::cellflag::line_drawing |
                                     ansi::cellflag::underline;

struct Setup {
    ansi::LineFeed line_feed;
    int columns, rows, tabs;
    bool double_byte;
    bool utf8;
};

void check_screen(const ansi::Screen& s, const Setup& setup)
{
    FUZZ_CHECK(s.cursor_row() >= 0 && s.cursor_row() < setup.rows && s.cursor_column() >= 0 &&
                   s.cursor_column() < setup.columns,
               "cursor at %d, %d", s.cursor_row(), s.cursor_column());
    FUZZ_CHECK(s.lowest_row_used() >= -1 && s.lowest_row_used() < setup.rows, "lowest row %d", s.lowest_row_used());
    for (int r = 0; r < setup.rows; ++r) {
        FUZZ_CHECK(static_cast<int>(s.row(r).size()) == setup.columns, "row %d of %zu cells", r, s.row(r).size());
        const std::uint8_t flags = setup.utf8 ? known_flags | ansi::cellflag::utf8_cell : known_flags;
        FUZZ_CHECK(s.characters(r).size() == (setup.utf8 ? s.row(r).size() : 0), "row %d of %zu characters", r,
                   s.characters(r).size());
        for (const ansi::Cell& c : s.row(r)) {
            FUZZ_CHECK(c.foreground < 16 && c.background < 16, "colours %d on %d", c.foreground, c.background);
            FUZZ_CHECK((c.flags & ~flags) == 0, "flags %02X", c.flags);
            const int halves = !!(c.flags & ansi::cellflag::single) + !!(c.flags & ansi::cellflag::left_half) +
                               !!(c.flags & ansi::cellflag::right_half);
            FUZZ_CHECK(halves <= 1, "flags %02X: more than one of single and the halves", c.flags);
            FUZZ_CHECK(!(c.flags & ansi::cellflag::line_drawing) || ansi::line_drawing_byte(c.byte),
                       "line drawing on byte %02X", c.byte);
        }
    }
    if (s.skipped().count != 0)
        FUZZ_CHECK(!s.skipped().first.empty() && s.skipped().where.line >= 1 && s.skipped().where.column >= 1,
                   "a skipped sequence without its text or place");
}

bool same_cells(const ansi::Screen& a, const ansi::Screen& b, int rows)
{
    for (int r = 0; r < rows; ++r) {
        const auto x = a.row(r);
        const auto y = b.row(r);
        for (std::size_t i = 0; i < x.size(); ++i)
            if (!(x[i] == y[i]))
                return false;
        const auto xs = a.characters(r);
        const auto ys = b.characters(r);
        if (!std::equal(xs.begin(), xs.end(), ys.begin(), ys.end()))
            return false;
    }
    return a.cursor_row() == b.cursor_row() && a.cursor_column() == b.cursor_column();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const auto mode = in.take<std::uint8_t>();
    const int count = 1 + in.take<std::uint8_t>() % 16;
    std::vector<std::size_t> lengths;
    for (int i = 0; i + 1 < count; ++i)
        lengths.push_back(1 + in.take<std::uint8_t>());
    const std::string text(reinterpret_cast<const char*>(in.rest()), in.left());

    const Setup setup{(mode & 1) ? ansi::LineFeed::terminal : ansi::LineFeed::file, (mode & 2) ? 53 : 80,
                      (mode & 2) ? 20 : 24, (mode >> 2) % 16, (mode & 64) == 0, (mode & 128) != 0};
    ansi::Screen screen(setup.columns, setup.rows, setup.line_feed, setup.tabs);
    screen.set_double_byte(setup.double_byte);
    screen.set_utf8(setup.utf8);
    std::size_t scrolled = 0;
    screen.on_scroll_off = [&](std::span<const ansi::Cell> row, std::span<const ansi::Character> characters) {
        FUZZ_CHECK(static_cast<int>(row.size()) == setup.columns, "a scrolled row of %zu cells", row.size());
        FUZZ_CHECK(characters.size() == (setup.utf8 ? row.size() : 0), "a scrolled row of %zu characters",
                   characters.size());
        ++scrolled;
    };
    screen.on_answer = [](std::string_view answer) {
        FUZZ_CHECK(answer.size() >= 3 && answer.substr(0, 2) == "\x1b[", "an answer that is no sequence");
    };
    screen.on_title = [](std::string_view title) {
        FUZZ_CHECK(title.size() <= ansi::Sequence::max_string, "a title of %zu bytes", title.size());
    };

    std::size_t at = 0;
    std::size_t piece_number = 0;
    while (at < text.size()) {
        const std::size_t length = piece_number < lengths.size() ? lengths[piece_number] : text.size() - at;
        const std::string piece = text.substr(at, length);
        at += piece.size();
        const bool ended_before = screen.ended();
        const std::size_t scrolled_before = scrolled;
        if (piece_number++ % 2 == 1) {
            // Columns as a converter gives them: from 1, never falling.
            std::vector<std::uint32_t> columns(piece.size());
            std::uint32_t column = 1;
            for (std::size_t i = 0; i < piece.size(); ++i) {
                columns[i] = column;
                column += static_cast<std::uint8_t>(piece[i]) & 1;
            }
            screen.feed(piece, columns);
        } else {
            screen.feed(piece);
        }
        if (ended_before)
            FUZZ_CHECK(scrolled == scrolled_before, "rows scrolled by bytes after the end");
        check_screen(screen, setup);
    }
    screen.finish();
    check_screen(screen, setup);

    ansi::Screen whole(setup.columns, setup.rows, setup.line_feed, setup.tabs);
    whole.set_double_byte(setup.double_byte);
    whole.set_utf8(setup.utf8);
    whole.feed(text);
    whole.finish();
    FUZZ_CHECK(same_cells(screen, whole, setup.rows), "pieces drew other cells than the whole text");
    FUZZ_CHECK(screen.skipped().count == whole.skipped().count, "pieces skipped %zu sequences, the whole text %zu",
               screen.skipped().count, whole.skipped().count);
    return 0;
}
