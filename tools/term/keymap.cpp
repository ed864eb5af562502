/*
 * Turns one key press into the bytes sent for it, and tells how often to send them on double-byte
 * text. Character keys are worked out by arithmetic and the control switch, while named keys are
 * looked up in a constant table. An empty result matters to Input::key, which then lets the text
 * event that follows type the character. Nothing here keeps state: cursor mode, erase byte and
 * screen row come in as arguments.
 */
#include "tools/term/keymap.hpp"

#include <array>

namespace termtool {
namespace {

using platform::WindowKey;
using platform::key_alt;
using platform::key_ctrl;
using platform::key_shift;

// The order of rows is free, because key_bytes prefers an exact modifier match wherever it stands.
// The size must equal the number of rows, since a larger one would add zeroed rows.
constexpr std::array<KeyRow, 27> rows{{
    {WindowKey::enter, 0, "\r", ""},
    {WindowKey::backspace, 0, "\x7f", ""},
    {WindowKey::tab, 0, "\t", ""},
    {WindowKey::tab, key_shift, "\x1b[Z", ""},
    {WindowKey::escape, 0, "\x1b", ""},
    {WindowKey::up, 0, "\x1b[A", "\x1bOA"},
    {WindowKey::down, 0, "\x1b[B", "\x1bOB"},
    {WindowKey::right, 0, "\x1b[C", "\x1bOC"},
    {WindowKey::left, 0, "\x1b[D", "\x1bOD"},
    {WindowKey::home, 0, "\x1b[1~", ""},
    {WindowKey::insert, 0, "\x1b[2~", ""},
    {WindowKey::del, 0, "\x1b[3~", ""},
    {WindowKey::end, 0, "\x1b[4~", ""},
    {WindowKey::pgup, 0, "\x1b[5~", ""},
    {WindowKey::pgdn, 0, "\x1b[6~", ""},
    {WindowKey::f1, 0, "\x1bOP", ""},
    {WindowKey::f2, 0, "\x1bOQ", ""},
    {WindowKey::f3, 0, "\x1bOR", ""},
    {WindowKey::f4, 0, "\x1bOS", ""},
    {WindowKey::f5, 0, "\x1b[15~", ""},
    {WindowKey::f6, 0, "\x1b[17~", ""},
    {WindowKey::f7, 0, "\x1b[18~", ""},
    {WindowKey::f8, 0, "\x1b[19~", ""},
    {WindowKey::f9, 0, "\x1b[20~", ""},
    {WindowKey::f10, 0, "\x1b[21~", ""},
    {WindowKey::f11, 0, "\x1b[23~", ""},
    {WindowKey::f12, 0, "\x1b[24~", ""},
}};

// Ctrl with a character key: its control byte, or -1.
int control_byte(char32_t c)
{
    // Only lower-case letters match: 'c' gives 3, but 'C' falls through to -1.
    if (c >= 'a' && c <= 'z')
        return static_cast<int>(c - 'a' + 1);
    switch (c) {
    case ' ':
    case '@':
    case '2': return 0x00;
    case '[': return 0x1B;
    case '\\': return 0x1C;
    case ']': return 0x1D;
    case '^':
    case '6': return 0x1E;
    case '_':
    case '-': return 0x1F;
    case '/': return 0x1F;
    default: return -1;
    }
}

} // namespace

std::span<const KeyRow> key_table() { return rows; }

std::string key_bytes(const platform::WindowEvent& key, bool application_cursor, unsigned char backspace)
{
    const bool alt = (key.modifiers & key_alt) != 0;
    const std::string prefix = alt ? "\x1b" : "";
    if (key.character != 0) {
        const char32_t c = key.character;
        if (key.modifiers & key_ctrl) {
            const int control = control_byte(c);
            // Zero is a real result (Ctrl+Space), so only a negative value means nothing to send;
            // the NUL is appended as a char and counts in the string's length.
            return control < 0 ? std::string() : prefix + static_cast<char>(control);
        }
        // Alt with a character outside printable ASCII also sends nothing here, so its text
        // arrives without ESC.
        if (!alt || c < 0x20 || c >= 0x7F)
            return {};
        // Shift is applied to letters alone: Alt+Shift+1 gives ESC 1 here, which Input replaces
        // when the key's text follows.
        const bool upper = (key.modifiers & key_shift) && c >= 'a' && c <= 'z';
        return prefix + static_cast<char>(upper ? c - 'a' + 'A' : c);
    }
    // Answered ahead of the table, so the caller's byte wins over the one in the Backspace row.
    if (key.key == WindowKey::backspace)
        return prefix + static_cast<char>(backspace);
    // Alt is already in the prefix and must not spoil the match: Alt+Shift+Tab finds the Shift row
    // and gives ESC ESC [ Z.
    const unsigned held = key.modifiers & ~key_alt;
    const KeyRow* found = nullptr;
    for (const KeyRow& row : rows) {
        if (row.key != key.key)
            continue;
        if (row.modifiers == held) {
            found = &row;
            break;
        }
        // Kept as a fallback while the search goes on, so Ctrl+Up sends what Up does.
        if (row.modifiers == 0)
            found = &row;
    }
    if (!found)
        return {};
    const std::string_view bytes =
        application_cursor && !found->application.empty() ? found->application : found->normal;
    return prefix + std::string(bytes);
}

int dbcs_key_times(const platform::WindowEvent& key, std::span<const ansi::Cell> row, int cursor_column)
{
    if (key.modifiers & (key_ctrl | key_alt))
        return 1;
    switch (key.key) {
    case WindowKey::backspace:
    // With the cursor at column 10, the pair looked for is in columns 8 and 9.
    case WindowKey::left: return ansi::pairs_at(row, cursor_column - 2) ? 2 : 1;
    case WindowKey::del:
    case WindowKey::right: return ansi::pairs_at(row, cursor_column) ? 2 : 1;
    default: return 1;
    }
}

} // namespace termtool
