#include "tools/term/charset.hpp"

#include "platform/cp437.hpp"

namespace termtool {
namespace {

// DEC special graphics, 0x5F-0x7E, as Unicode (UTF-8).
constexpr const char* line_drawing[32] = {
    " ",  "◆", "▒", "␉", "␌", "␍", "␊", "°", "±", "␤", "␋", "┘", "┐", "┌", "└", "┼",
    "⎺", "⎻", "─", "⎼", "⎽", "├", "┤", "┴", "┬", "│", "≤", "≥", "π", "≠", "£", "·",
};

void append_utf8(char32_t c, std::string* out)
{
    if (c < 0x80) {
        out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (c >> 6)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (c >> 12)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (c >> 18)));
        out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The code point of a well-formed UTF-8 character.
char32_t decode_utf8(std::string_view character)
{
    const auto lead = static_cast<unsigned char>(character[0]);
    char32_t c = character.size() == 1 ? lead : lead & (0x7F >> character.size());
    for (std::size_t i = 1; i < character.size(); ++i)
        c = (c << 6) | (static_cast<unsigned char>(character[i]) & 0x3F);
    return c;
}

// The code page 437 byte of the upper half that shows c, or -1.
int cp437_byte(char32_t c)
{
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        if (platform::cp437[static_cast<std::size_t>(byte)] == c)
            return byte;
    return -1;
}

} // namespace

Charset::Charset(Encoding encoding) : encoding_(encoding)
{
    if (!big5_to_utf8_.ok())
        error_ = big5_to_utf8_.error();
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
        joined = held_ + std::string(bytes);
        held_.clear();
        bytes = joined;
    }
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) {
            // Runs of ASCII, the bulk of any stream, go over whole.
            std::size_t end = i + 1;
            while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) < 0x80)
                ++end;
            screen->append(bytes.substr(i, end - i));
            i = end;
            continue;
        }
        const std::size_t length = toolshared::utf8_length(bytes.data() + i, bytes.size() - i);
        if (length == 0) {
            if (toolshared::utf8_could_begin(bytes.substr(i))) {
                held_.assign(bytes.substr(i));
                return;
            }
            screen->push_back('?');
            ++i;
            continue;
        }
        const std::string_view character = bytes.substr(i, length);
        // U+0080-U+009F are C1 controls: no character to show.
        if (static_cast<unsigned char>(character[0]) == 0xC2 && static_cast<unsigned char>(character[1]) < 0xA0)
            screen->push_back('?');
        else if (!to_big5_.convert_char(character, screen))
            screen->push_back('?');
        i += length;
    }
}

std::size_t Charset::from_utf8(std::string_view text, std::string* out)
{
    std::size_t lacking = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            out->push_back(text[i]);
            ++i;
            continue;
        }
        const std::size_t length = toolshared::utf8_length(text.data() + i, text.size() - i);
        if (length == 0) {
            ++lacking;
            ++i;
            continue;
        }
        const std::string_view character = text.substr(i, length);
        i += length;
        switch (encoding_) {
        case Encoding::utf8: out->append(character); break;
        case Encoding::big5:
            if (!to_big5_.convert_char(character, out))
                ++lacking;
            break;
        case Encoding::cp437:
            if (const int code = cp437_byte(decode_utf8(character)); code >= 0)
                out->push_back(static_cast<char>(code));
            else
                ++lacking;
            break;
        }
    }
    return lacking;
}

std::string Charset::cells_to_utf8(std::span<const ansi::Cell> row, int first, int last)
{
    std::string text;
    for (int c = first; c <= last && c < static_cast<int>(row.size()); ++c) {
        const ansi::Cell& cell = row[static_cast<std::size_t>(c)];
        if (cell.flags & ansi::cellflag::line_drawing && cell.byte >= 0x5F && cell.byte <= 0x7E) {
            text += line_drawing[cell.byte - 0x5F];
            continue;
        }
        if (cell.byte < 0x20 || cell.byte == 0x7F) {
            text.push_back(' ');
            continue;
        }
        if (cell.byte < 0x80) {
            text.push_back(static_cast<char>(cell.byte));
            continue;
        }
        if (encoding_ == Encoding::cp437) {
            append_utf8(platform::cp437[cell.byte], &text);
            continue;
        }
        if (ansi::pairs_at(row, c)) {
            const char two[2] = {static_cast<char>(cell.byte),
                                 static_cast<char>(row[static_cast<std::size_t>(c) + 1].byte)};
            const auto converted = big5_to_utf8_.convert(std::string_view(two, 2));
            text += converted ? *converted : "?";
            ++c;
            continue;
        }
        text.push_back('?');
    }
    return text;
}

} // namespace termtool
