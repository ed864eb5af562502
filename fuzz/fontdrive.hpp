#pragma once

// A temporary drive C: for a fuzz target: a fresh directory with the tests'
// eight font files in et3/, of random bits, named by BIG5VGA_DRIVE_C from
// then on, removed when the process exits. SPCFSUPP.24, STDFONT.15 and
// ASCFONT.15 stop part of the way into a record, so that fetches past their
// ends (blank glyphs) are reached too. Aborts when the directory or a file
// cannot be made.
namespace fuzz {

void make_font_drive();

} // namespace fuzz
