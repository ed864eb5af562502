#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ansi/cell.hpp"
#include "platform/window/eventwindow.hpp"

// What each key sends to the command: the keys of the terminfo entry the
// terminal names (screen): kcuu1=\EOA and the others with smkx=\E[?1h\E=,
// so arrows are ESC [ A normally and ESC O A in the application cursor
// mode; khome=\E[1~, kich1=\E[2~, kdch1=\E[3~, kend=\E[4~, kpp=\E[5~,
// knp=\E[6~; kf1-kf4=\EOP..\EOS, kf5-kf12=\E[15~..\E[24~; kcbt=\E[Z;
// kbs=^?.
namespace termtool {

struct KeyRow {
    platform::WindowKey key;
    unsigned modifiers;          // key_shift, key_ctrl that must be held (beside any Alt)
    std::string_view normal;     // the bytes sent
    std::string_view application; // the bytes in the application cursor mode; empty: as normal
};

// Every key that sends bytes of its own, one row a key.
std::span<const KeyRow> key_table();

// The bytes a key press sends: the key's row (the one whose modifiers are
// held, else the plain one), ESC before it with Alt; for a character key,
// its control byte with Ctrl (Ctrl+A 0x01 .. Ctrl+Z 0x1A, Ctrl+@ or Space
// 0x00, Ctrl+[ 0x1B, Ctrl+\ 0x1C, Ctrl+] 0x1D, Ctrl+^ 0x1E, Ctrl+_ 0x1F),
// or ESC and the character with Alt. Empty when the key sends nothing by
// itself: a character typed without Ctrl or Alt comes as text instead.
// backspace: the byte Backspace sends.
std::string key_bytes(const platform::WindowEvent& key, bool application_cursor, unsigned char backspace);

// How many times a key's bytes go with --dbcs-keys, as Big5 BBS clients
// send them, so that a server that counts bytes moves over a whole
// double-byte character: 2 for Backspace and Left when the two cells
// before the cursor are one double-byte character, and for Delete and
// Right when the cursor stands on the first half of one; 1 for every other
// key, and with Ctrl or Alt held. row: the cursor's row of the screen.
int dbcs_key_times(const platform::WindowEvent& key, std::span<const ansi::Cell> row, int cursor_column);

} // namespace termtool
