#pragma once

#include <cstdio>
#include <string>

// Opens a DOS path as fopen opens a host path; nullptr with errno set, after one line on standard error
// naming the host path tried, where drive C: came from and why, when it cannot.
//   path       "c:\et3\STDFONT.24" is $BIG5VGA_DRIVE_C/et3/STDFONT.24; without a drive, relative to the
//              current directory; from a leading backslash, drive C:'s root; only drive C: exists
//   drive C:   $BIG5VGA_DRIVE_C; else the current directory when it holds et3 (any case); else
//              share/big5vga/c beside the executable (the build tree), or PREFIX/share/big5vga/c of an
//              executable in PREFIX/bin/ (installed), the first that exists; else the current directory
//   names      split at \ or /, matched without regard to ASCII case; "." and ".." never above the root
//   files      regular ones only: a directory is EISDIR, a FIFO, device or socket ENXIO, none blocking
//   reading    a file opened for reading only is read whole (up to 64 MiB) and served from memory: it
//              seeks and reads as a file does, past the end too, with no system call and no lock (one
//              thread at a time uses it)
std::FILE* dosfopen(const char* path, const char* mode);

// The entry of directory whose name equals name but for ASCII case, as
// dosfopen matches each name of a path. An exact match wins; among other
// matches the smallest name, so that the choice does not depend on the
// order of the directory. False with errno set when there is none.
bool dosfindentry(const std::string& directory, const std::string& name, std::string* found);

// The host path that a DOS path names, each name found as dosfopen finds
// it ("c:\et3" is the et3 folder of drive C: in whatever case it has), be
// it a file or a directory. When a name is not found returns false and sets
// *why to the line that dosfopen would say, without the program's name.
bool doshostpath(const char* path, std::string* host, std::string* why);
