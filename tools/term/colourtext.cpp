/*
 * Turns a row of screen cells into a UTF-8 line with SGR colour sequences. colour_line() walks the
 * row one character at a time, reduces each cell to a Look, and has change() write a sequence only
 * where the Look differs from the one in force; the text itself comes from the caller's to_utf8.
 * Each line that is not empty starts and ends with a reset, so lines can be joined or cut apart
 * freely.
 */
#include "tools/term/colourtext.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace termtool {
namespace {

constexpr std::uint8_t default_foreground = 7;
constexpr std::uint8_t default_background = 0;
// The flags that have an SGR code here; look_of() drops the others, so that they cause no
// sequences.
constexpr std::uint8_t shown_flags = ansi::cellflag::blink | ansi::cellflag::conceal | ansi::cellflag::underline;

// What the SGR sequences say of a cell.
struct Look {
    std::uint8_t foreground = default_foreground;
    std::uint8_t background = default_background;
    std::uint8_t flags = 0;
    friend bool operator==(const Look&, const Look&) = default;
};

Look look_of(const ansi::Cell& cell)
{
    return Look{static_cast<std::uint8_t>(cell.foreground & 15), static_cast<std::uint8_t>(cell.background & 15),
                static_cast<std::uint8_t>(cell.flags & shown_flags)};
}

// VGA colour order (blue 1, red 4) to ANSI's (red 1, blue 4).
constexpr std::uint8_t ansi_of[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool bright(std::uint8_t colour) { return colour >= 8; }

// The sequence that turns the look from into to.
std::string change(const Look& from, const Look& to)
{
    if (to == Look{})
        return "\x1b[m";
    // Something turned off (bold, an attribute) is said from nothing.
    const bool dropped = (bright(from.foreground) && !bright(to.foreground)) || (from.flags & ~to.flags) != 0;
    // After a reset everything still wanted must be said again. From bright red to plain red on
    // blue gives 0, 31, 44.
    const Look base = dropped ? Look{} : from;
    std::vector<int> codes;
    if (dropped)
        codes.push_back(0);
    // A bright foreground is bold plus one of 30-37, so going from colour 7 to 15 needs only the
    // 1.
    if (bright(to.foreground) && !bright(base.foreground))
        codes.push_back(1);
    for (const auto& [flag, code] : {std::pair{ansi::cellflag::underline, 4}, std::pair{ansi::cellflag::blink, 5},
                                     std::pair{ansi::cellflag::conceal, 8}})
        if ((to.flags & flag) && !(base.flags & flag))
            codes.push_back(code);
    if ((to.foreground & 7) != (base.foreground & 7))
        codes.push_back(30 + ansi_of[to.foreground & 7]);
    // A background states its brightness in its own code (colour 9 is 104), so a bright one can
    // turn dark without a reset.
    if (to.background != base.background)
        codes.push_back((bright(to.background) ? 100 : 40) + ansi_of[to.background & 7]);
    // from and to must differ: with no codes this would be the bare reset and lose the look.
    std::string sequence = "\x1b[";
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (i)
            sequence += ';';
        sequence += std::to_string(codes[i]);
    }
    return sequence + "m";
}

// A space's foreground does not show, but an underline or a coloured background does, so such
// cells are kept.
bool blank(const ansi::Cell& cell)
{
    return cell.byte == ' ' && (cell.background & 15) == default_background &&
           !(cell.flags & ansi::cellflag::underline);
}

} // namespace

std::string colour_line(std::span<const ansi::Cell> row, int first, int last, const CellsToUtf8& to_utf8,
                        int* simplified)
{
    const int size = static_cast<int>(row.size());
    last = std::min(last, size - 1);
    // Trailing blanks are cut; a line of nothing else comes back empty, without even a reset.
    while (last >= first && blank(row[static_cast<std::size_t>(last)]))
        --last;
    if (last < first)
        return {};
    std::string line = "\x1b[m";
    Look look;
    for (int c = first; c <= last;) {
        // Tested against the row's size and not last, so a pair that starts on last is taken
        // whole.
        const bool pair = c + 1 < size && ansi::pairs_at(row, c);
        const int end = pair ? c + 1 : c;
        const Look wanted = look_of(row[static_cast<std::size_t>(c)]);
        // A character can have only one look in the output, and the first half's is used. The
        // count is added to the caller's, not started from 0.
        if (pair && look_of(row[static_cast<std::size_t>(end)]) != wanted)
            ++*simplified;
        if (wanted != look) {
            line += change(look, wanted);
            look = wanted;
        }
        line += to_utf8(row, c, end);
        c = end + 1;
    }
    return line + "\x1b[m";
}

} // namespace termtool
