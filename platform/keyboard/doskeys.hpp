#pragma once

// The key codes a DOS program received from the keyboard, shared by every
// key source. A character key gives one code; a function, cursor or editing
// key gives 0 and then its PC scan code (set 1), as the BIOS did.

namespace platform::doskey {

inline constexpr int backspace = 8;
inline constexpr int tab = 9;
inline constexpr int enter = 13;
inline constexpr int escape = 27;

// Ctrl+A is 1 ... Ctrl+Z is 26.
inline constexpr int ctrl_letter(char lower) { return lower - 'a' + 1; }

// Scan codes of the keys that give two codes.
enum Scan : int {
    f1 = 59, f2, f3, f4, f5, f6, f7, f8, f9, f10,
    home = 71, up = 72, pgup = 73, left = 75, right = 77,
    end = 79, down = 80, pgdn = 81, insert = 82, del = 83,
    f11 = 133, f12 = 134,
};

// F1-F10 with a modifier: the BIOS gave each its own second code,
// Shift+F1 84 ... Shift+F10 93, Ctrl+F1 94 ... 103, Alt+F1 104 ... 113.
inline constexpr int shift_f1 = 84;
inline constexpr int ctrl_f1 = 94;
inline constexpr int alt_f1 = 104;

// F11 and F12 with a modifier: Shift 135/136, Ctrl 137/138, Alt 139/140.
inline constexpr int shift_f11 = 135;
inline constexpr int ctrl_f11 = 137;
inline constexpr int alt_f11 = 139;

// The scan code of each letter key, 'a' first: Alt+letter gives 0 and
// this code.
inline constexpr int letter_scan[26] = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, // a-m
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, // n-z
};

} // namespace platform::doskey
