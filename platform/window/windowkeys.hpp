#pragma once

#include <vector>

#include "platform/keyboard/keydecoder.hpp"

// The window's keys as DOS keys, apart from SDL: the window names each key
// press by a WindowKey and the modifiers held, and hands over its typed
// text as UTF-8.
namespace platform {

// The keys that give a DOS key by themselves; F1-F12 and A-Z run in order.
enum class WindowKey {
    other,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y, z,
    up, down, left, right, home, end, pgup, pgdn, insert, del,
    enter, escape, backspace, tab,
};

// The modifiers held with a key, as bits.
inline constexpr unsigned key_shift = 1;
inline constexpr unsigned key_ctrl = 2;
inline constexpr unsigned key_alt = 4;

// The DOS key a key press gives by itself, without text input: count 0
// when it gives none here (a printable key, whose character comes as text).
DosKey pressed_key(WindowKey key, unsigned modifiers);

// Appends the keys that typed UTF-8 text gives: each character its code
// when it has one (typed_code), the others nothing.
void typed_keys(const char* text, std::vector<DosKey>& keys);

} // namespace platform
