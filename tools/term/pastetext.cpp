/*
 * Turns pasted text into the bytes to send, and words a byte count for people to read.
 * pasted_lines walks the text once; in plain mode it hands each ESC to sequence_end, which returns
 * the index just past the sequence, and goes on from there. Nothing is kept between calls.
 */
#include "tools/term/pastetext.hpp"

#include <cstdio>

namespace termtool {
namespace {

constexpr char esc = 0x1B;
constexpr char bel = 0x07;

// The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would compare below
// 0x20 and be dropped.
bool control(char c) { return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F; }

// Where the escape sequence that begins at text[at] (an ESC) ends.
std::size_t sequence_end(std::string_view text, std::size_t at)
{
    // For ESC [ 1 ; 3 3 m at 0, the scan starts at 2, stops at the m at 6 and returns 7.
    std::size_t i = at + 1;
    if (i >= text.size())
        return i;
    const char kind = text[i++];
    if (kind == '[') {
        // Parameters and intermediates, then a final byte 0x40-0x7E.
        while (i < text.size() && static_cast<unsigned char>(text[i]) >= 0x20 &&
               static_cast<unsigned char>(text[i]) < 0x40)
            ++i;
        const bool final = i < text.size() && static_cast<unsigned char>(text[i]) >= 0x40 &&
                           static_cast<unsigned char>(text[i]) <= 0x7E;
        // Without a valid final byte, the one that stopped the scan, such as a newline, stays to
        // be pasted.
        return final ? i + 1 : i;
    }
    if (kind == ']' || kind == 'P' || kind == '_' || kind == '^' || kind == 'X') {
        // A string, to BEL or ESC \ (or the text's end).
        while (i < text.size()) {
            if (text[i] == bel)
                return i + 1;
            if (text[i] == esc && i + 1 < text.size() && text[i + 1] == '\\')
                return i + 2;
            ++i;
        }
        return i;
    }
    // ESC, intermediates, and one final character.
    while (i < text.size() && static_cast<unsigned char>(text[i - 1]) >= 0x20 &&
           static_cast<unsigned char>(text[i - 1]) < 0x30)
        ++i;
    return i;
}

} // namespace

std::string pasted_lines(std::string_view text, PasteKind kind, char escape_key)
{
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == esc && kind == PasteKind::plain) {
            i = sequence_end(text, i);
            continue;
        }
        ++i;
        if (c == esc) {
            lines.push_back(escape_key);
        } else if (c == '\r' && i < text.size() && text[i] == '\n') {
            // The LF that follows gives the CR, so a CR LF pair sends one Enter, not two.
            continue;
        } else if (c == '\n' || c == '\r') {
            lines.push_back('\r');
        } else if (!control(c)) {
            lines.push_back(c);
        }
    }
    return lines;
}

std::string size_text(std::uint64_t bytes)
{
    if (bytes < 1024)
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    const bool mebibytes = bytes >= (std::uint64_t{1} << 20);
    const double amount = static_cast<double>(bytes) / (mebibytes ? 1048576.0 : 1024.0);
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", amount);
    std::string shown = text;
    if (shown.ends_with(".0"))
        shown.resize(shown.size() - 2);
    return shown + (mebibytes ? " MiB" : " KiB");
}

} // namespace termtool
