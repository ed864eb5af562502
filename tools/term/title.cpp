/*
 * Builds window titles as UTF-8 text without control characters. window_title works in three
 * passes: it drops control bytes, converts what is left from the command's encoding, then checks
 * the result character by character while counting towards the limit.
 */
#include "tools/term/title.hpp"

#include <vector>

#include "ansi/cell.hpp"
#include "text/controls.hpp"
#include "text/utf8.hpp"

namespace termtool {

std::string own_title(const Options& options)
{
    std::string title = "big5vga-term";
    if (options.play)
        title += ": " + *options.play;
    else if (!options.command.empty())
        title += ": " + options.command.front();
    // A window manager or a task bar may hand the title to a terminal.
    return platform::shown_controls(title);
}

std::string window_title(std::string_view bytes, Charset& charset)
{
    std::vector<ansi::Cell> cells;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            continue;
        ansi::Cell cell;
        cell.byte = byte;
        cells.push_back(cell);
    }
    std::string text;
    if (charset.encoding() == Encoding::utf8) {
        // A UTF-8 screen hands on the command's own bytes.
        for (const ansi::Cell& cell : cells)
            text.push_back(static_cast<char>(cell.byte));
    } else {
        // The last index is inclusive, so with no cells it is -1, an empty range.
        text = charset.cells_to_utf8(cells, 0, static_cast<int>(cells.size()) - 1);
    }
    std::string title;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size() && characters < title_characters;) {
        const std::size_t length = platform::utf8_length(text.data() + i, text.size() - i);
        if (length == 0) {
            ++i; // not a character: never in a title
            continue;
        }
        const std::string_view character(text.data() + i, length);
        const char32_t c = platform::utf8_decode(character);
        // C1 controls can be told only after decoding: a byte from 0x80 to 0x9F may be part of a
        // character in the command's encoding. One left out does not count towards
        // title_characters.
        if (!(c >= 0x80 && c < 0xA0)) {
            title.append(character);
            ++characters;
        }
        i += length;
    }
    return title;
}

} // namespace termtool
