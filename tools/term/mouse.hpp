#pragma once

#include <string>

#include "ansi/screen.hpp"

// The mouse reports a program asks for with xterm's modes (ansi::Modes'
// mouse_tracking and mouse_encoding), written as xterm writes them. A
// report names a button and the modifiers in one code: the button 0 left,
// 1 middle, 2 right, 3 a release (default and decimal encodings), 64 and
// 65 the wheel away from and toward the user; + 4 Shift, + 8 Alt, + 16
// Ctrl, + 32 motion. Then the column and the row, from 1:
//   default   ESC [ M, then code, column and row each + 32 as one byte
//   1006 SGR  ESC [ < code ; column ; row, then M (press, motion) or m
//             (release, which keeps the button's number)
//   1015      ESC [ code + 32 ; column ; row M
// Mode 9 (X10) reports presses of the three buttons, without modifiers.
namespace termtool {

enum class MouseAction { press, release, motion, wheel };

struct MouseEvent {
    MouseAction action = MouseAction::press;
    // press, release: 0 left, 1 middle, 2 right; motion: the button held,
    // or 3 for none; wheel: 0 away from the user, 1 toward.
    int button = 0;
    unsigned modifiers = 0; // platform::key_shift, key_ctrl, key_alt
    int row = 0;            // the cell, from 0
    int column = 0;
};

// The bytes that report event under modes; empty when the modes ask for
// no report of it.
std::string mouse_report(const ansi::Modes& modes, const MouseEvent& event);

} // namespace termtool
