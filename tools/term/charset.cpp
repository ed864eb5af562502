/*
 * Converts between the command's encoding, the screen's bytes and UTF-8. Two of the three
 * directions run Utf8ToBig5 in a loop that steps over each malformed byte and goes on after it;
 * the third reads screen cells through tables. Only to_screen() keeps state from call to call, the
 * unfinished character in held_, so a command's output must be passed to it in order.
 */
#include "tools/term/charset.hpp"

#include "text/big5uao.hpp"
#include "text/cp437.hpp"
#include "text/utf8.hpp"

namespace termtool {
namespace {

// DEC special graphics, 0x5F-0x7E, as Unicode (UTF-8).
constexpr const char* line_drawing[32] = {
    " ",  "◆", "▒", "␉", "␌", "␍", "␊", "°", "±", "␤", "␋", "┘", "┐", "┌", "└", "┼",
    "⎺", "⎻", "─", "⎼", "⎽", "├", "┤", "┴", "┬", "│", "≤", "≥", "π", "≠", "£", "·",
};

// Whether a well-formed character is a C1 control, U+0080-U+009F: no
// character to show.
bool c1_control(std::string_view character)
{
    // These are the two-byte forms C2 80 to C2 9F; C2 A0 is the first that shows.
    return character.size() == 2 && static_cast<unsigned char>(character[0]) == 0xC2 &&
           static_cast<unsigned char>(character[1]) < 0xA0;
}

} // namespace

Charset::Charset(Encoding encoding) : encoding_(encoding)
{
    // Checked for every encoding, so ok() is false without the converter even when from_utf8()
    // would not use it.
    if (!to_big5_.ok())
        error_ = to_big5_.error();
}

bool Charset::ok() const { return error_.empty(); }

void Charset::to_screen(std::string_view bytes, std::string* screen)
{
    if (encoding_ != Encoding::utf8) {
        screen->append(bytes);
        return;
    }
    std::string joined;
    if (!held_.empty()) {
        // A character split as E4 B8 and then AD is put together here. joined owns the bytes that
        // the view now points into, so it must live as long as the loop.
        joined = held_ + std::string(bytes);
        held_.clear();
        bytes = joined;
    }
    while (!bytes.empty()) {
        // The screen's length before the current character, moved on after each one.
        std::size_t before = screen->size();
        const auto stop = to_big5_.convert(bytes, false, screen, [&](std::string_view character, bool) {
            if (c1_control(character)) {
                // The callback runs once the character's output is appended, so cutting back to
                // before removes it whatever its length.
                screen->resize(before);
                screen->push_back('?');
            }
            before = screen->size();
            return true;
        });
        bytes.remove_prefix(stop.used);
        if (!stop.malformed) {
            // Replaces whatever was held, so after complete input nothing is left to be joined to
            // the next call.
            held_.assign(bytes); // the start of a character the read cut, or nothing
            return;
        }
        // Only one byte is given up, so a good character right after it is still read.
        screen->push_back('?');
        bytes.remove_prefix(1);
    }
}

std::size_t Charset::from_utf8(std::string_view text, std::string* out)
{
    std::size_t lacking = 0;
    while (!text.empty()) {
        if (encoding_ == Encoding::big5) {
            // A character Big5 lacks is left out rather than sent as '?'.
            const auto stop = to_big5_.convert(text, true, out, [&](std::string_view, bool lacks) {
                if (lacks) {
                    // The converter has already written its one-byte '?' for the character.
                    out->pop_back();
                    ++lacking;
                }
                return true;
            });
            // Empties the text unless a malformed byte stopped the conversion; that byte is
            // counted and skipped below.
            text.remove_prefix(stop.used);
        } else if (const std::size_t length = platform::utf8_length(text.data(), text.size()); length != 0) {
            const std::string_view character = text.substr(0, length);
            const char32_t c = platform::utf8_decode(character);
            // UTF-8 passes through unchanged. For code page 437, ASCII keeps its value and a
            // negative result means that the page lacks the character.
            if (encoding_ == Encoding::utf8)
                out->append(character);
            else if (const int code = c < 0x80 ? static_cast<int>(c) : platform::cp437_byte(c); code >= 0)
                out->push_back(static_cast<char>(code));
            else
                ++lacking;
            text.remove_prefix(length);
            continue;
        }
        // A byte that begins no well-formed character.
        if (!text.empty()) {
            ++lacking;
            text.remove_prefix(1);
        }
    }
    return lacking;
}

std::string Charset::cells_to_utf8(std::span<const ansi::Cell> row, int first, int last)
{
    std::string text;
    // last is inclusive and may lie past the row's end; first must not be negative.
    for (int c = first; c <= last && c < static_cast<int>(row.size()); ++c) {
        const ansi::Cell& cell = row[static_cast<std::size_t>(c)];
        // Tested before the ASCII case, as these bytes are ASCII too: a flagged 0x71 is entry 18,
        // a horizontal line, and not the letter q.
        if (cell.flags & ansi::cellflag::line_drawing && cell.byte >= 0x5F && cell.byte <= 0x7E) {
            text += line_drawing[cell.byte - 0x5F];
            continue;
        }
        // A control byte in a cell becomes a space, so that none gets into the text and the
        // columns keep their places.
        if (cell.byte < 0x20 || cell.byte == 0x7F) {
            text.push_back(' ');
            continue;
        }
        if (cell.byte < 0x80) {
            text.push_back(static_cast<char>(cell.byte));
            continue;
        }
        if (encoding_ == Encoding::cp437) {
            platform::append_utf8(platform::cp437[cell.byte], &text);
            continue;
        }
        // Reads the next cell even when it lies past last, so a range ending on a lead byte still
        // gives the whole character.
        if (ansi::pairs_at(row, c)) {
            const auto code = static_cast<std::uint16_t>(cell.byte << 8 | row[static_cast<std::size_t>(c) + 1].byte);
            platform::append_utf8(platform::uao_decode(code), &text);
            ++c;
            continue;
        }
        // A high byte that forms no pair with its neighbour.
        text.push_back('?');
    }
    return text;
}

} // namespace termtool
