/*
 * Quotes a name for a shell in the simplest form that keeps it intact. A first pass over the
 * characters finds out what the name holds, which picks between no quotes, double quotes and a
 * piecewise form. Only the piecewise form needs the second pass, which switches between '...',
 * $'...' and \' as the characters demand. Both passes step by first_character, so they agree on
 * what a control is.
 */
#include "text/quote.hpp"

#include <cstdio>

#include "text/controls.hpp"

namespace platform {
namespace {

bool is_plain(unsigned char c)
{
    // This lets in bytes 0x80-0x9F too; quoted rules out the ones that are controls before it asks
    // here.
    if (c >= 0x80)
        return true;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    for (const char p : std::string_view("%+,-./:=@_"))
        if (c == static_cast<unsigned char>(p))
            return true;
    return false;
}

// The $'...' form of one control character.
void append_control(std::string* out, unsigned char c)
{
    // A C1 control in UTF-8 arrives here one byte at a time, so U+009B comes out as \302\233.
    switch (c) {
    case '\a': *out += "\\a"; return;
    case '\b': *out += "\\b"; return;
    case '\t': *out += "\\t"; return;
    case '\n': *out += "\\n"; return;
    case '\v': *out += "\\v"; return;
    case '\f': *out += "\\f"; return;
    case '\r': *out += "\\r"; return;
    default: {
        char octal[8];
        std::snprintf(octal, sizeof octal, "\\%03o", c);
        *out += octal;
    }
    }
}

} // namespace

std::string quoted(std::string_view name)
{
    // An empty name must not count as plain, or it would vanish from the message.
    bool plain = !name.empty();
    bool control = false;
    bool apostrophe = false;
    bool double_special = false; // what double quotes would not keep as it is
    for (std::string_view rest = name; !rest.empty();) {
        const TextCharacter character = first_character(rest);
        // The first byte is enough: in a longer character it is 0x80 or above and matches none of
        // the specials below.
        const auto c = static_cast<unsigned char>(rest[0]);
        rest.remove_prefix(character.size);
        control = control || character.control;
        plain = plain && !character.control && is_plain(c);
        apostrophe = apostrophe || c == '\'';
        double_special = double_special || c == '"' || c == '$' || c == '`' || c == '\\' || c == '!';
    }
    if (plain)
        return std::string(name);
    if (apostrophe && !control && !double_special) {
        // Appended rather than concatenated: GCC 12 at -O3 warns falsely of
        // overlap in "\"" + std::string + "\"".
        std::string out;
        out.reserve(name.size() + 2);
        out += '"';
        out += name;
        out += '"';
        return out;
    }
    std::string out;
    // At most one of open and in_controls is true, since each kind of piece is closed before the
    // other begins. For example, it's $5 becomes 'it'\''s $5'.
    bool open = false; // inside '...'
    bool in_controls = false; // inside $'...'
    for (std::string_view rest = name; !rest.empty();) {
        const TextCharacter character = first_character(rest);
        const std::string_view bytes = rest.substr(0, character.size);
        rest.remove_prefix(character.size);
        if (character.control) {
            if (open)
                out += '\'';
            open = false;
            if (!in_controls)
                out += "$'";
            in_controls = true;
            for (const char b : bytes)
                append_control(&out, static_cast<unsigned char>(b));
            continue;
        }
        if (in_controls)
            out += '\'';
        in_controls = false;
        // Single quotes cannot hold an apostrophe, so it stands escaped between two pieces.
        if (bytes == "'") {
            if (open)
                out += '\'';
            open = false;
            out += "\\'";
            continue;
        }
        if (!open)
            out += '\'';
        open = true;
        out += bytes;
    }
    if (in_controls)
        out += '\'';
    if (open)
        out += '\'';
    // Only an empty name gets here with nothing written.
    if (out.empty())
        out = "''";
    return out;
}

} // namespace platform
