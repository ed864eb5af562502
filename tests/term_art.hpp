#pragma once

#include <string_view>

// The art the terminal tests' child prints: Big5 box lines round a title,
// blocks and triangles, a character of two colours, a half written over,
// DEC line drawing, colours bright and dim, and cursor moves. The cursor is
// hidden first, so that a picture of it holds no blinking cursor.
namespace termart {

inline constexpr std::string_view art =
    "\x1b[?25l\x1b[2J\x1b[H"
    "\x1b[1;33;44m\xa2\x7a\xa2\x77\xa2\x77\xa2\x77\xa2\x77\xa2\x7b\x1b[m\r\n"
    "\x1b[1;33;44m\xa2\x78\x1b[37m\xa4\xa4\xa4\xe5" "BBS \x1b[33m\xa2\x78\x1b[m\r\n"
    "\x1b[1;33;44m\xa2\x7c\xa2\x77\xa2\x77\xa2\x77\xa2\x77\xa2\x7d\x1b[m\r\n"
    "\x1b[31m\xa4\x1b[32m\xa4\x1b[m two colours\r\n"
    "\x1b[36m\xa2\x69\xa2\x68\xa2\xa8\xa2\xa9\xa2\xab\xa2\xaa\x1b[m\r\n"
    "\x1b(0lqqqk\x1b(B line drawing\r\n"
    "\xa4\xa4\x1b[Da\r\n"
    "\x1b[10;20H\x1b[1;32;41mhello, \xab\xa2\xc5\x6f\x1b[m"
    "\x1b[12;1H\x1b[35mmagenta \x1b[1mbright\x1b[m \x1b[7mreverse\x1b[m"
    "\x1b[24;70Hbottom";

} // namespace termart
