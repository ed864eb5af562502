/*
 * Makes controls in text visible: first_character measures and classifies one character,
 * append_control_name spells a control, and shown_controls loops over both until the text is used
 * up.
 */
#include "text/controls.hpp"

#include <cstdio>

#include "text/utf8.hpp"

namespace platform {

TextCharacter first_character(std::string_view text)
{
    if (text.empty())
        return {0, false};
    const auto first = static_cast<unsigned char>(text[0]);
    const std::size_t size = utf8_length(text.data(), text.size());
    // After lead 0xC2 the second byte equals the code point, so C2 9B is the control U+009B and C2
    // A9 is not one.
    if (size == 2 && first == 0xC2)
        return {2, static_cast<unsigned char>(text[1]) <= 0x9F};
    if (size >= 2)
        return {size, false};
    // ASCII, or a byte that begins no UTF-8 character.
    return {1, first < 0x20 || first == 0x7F || (first >= 0x80 && first <= 0x9F)};
}

void append_control_name(unsigned char control, std::string* out)
{
    // ESC comes first, or it would be named ^[. The XOR below turns 0x07 into G and 0x7F into ?.
    if (control == 0x1B) {
        *out += "ESC";
    } else if (control < 0x20 || control == 0x7F) {
        *out += '^';
        *out += static_cast<char>(control ^ 0x40);
    } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", control);
        *out += hex;
    }
}

std::string shown_controls(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        // The size is at least 1 here, so the loop ends. A control's last byte is its code in both
        // the one-byte and the UTF-8 form.
        const TextCharacter c = first_character(text);
        if (!c.control)
            out += text.substr(0, c.size);
        else
            append_control_name(static_cast<unsigned char>(text[c.size - 1]), &out);
        text.remove_prefix(c.size);
    }
    return out;
}

} // namespace platform
