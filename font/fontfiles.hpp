#pragma once

#include <cstdint>
#include <cstdio>

// The eight font streams, open for reading from their set's opener until
// its closer. Only the glyph fetchers read them.
extern std::FILE* std24;
extern std::FILE* spc24;
extern std::FILE* spcsupp24;
extern std::FILE* asc24;
extern std::FILE* std15;
extern std::FILE* spc15;
extern std::FILE* spcsupp15;
extern std::FILE* asc15;

// Open a set's four files from the directory prefix (which ends in its
// separator), in the order STDFONT, SPCFONT, SPCFSUPP, ASCFONT. A file that
// cannot be opened ends the program: its message on standard output, exit
// status 1, the files after it not tried.
void openfont24(const char* prefix);
void openfont15(const char* prefix);

// Close a set's four files in the order SPCFSUPP, SPCFONT, STDFONT, ASCFONT.
// Return the result of the last close: 0, or -1 when it failed.
std::int16_t closefont24();
std::int16_t closefont15();
