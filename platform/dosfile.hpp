#pragma once

#include <cstdio>
#include <string>

// Opens a DOS path as fopen opens a host path. "c:\et3\STDFONT.24" names
// $BIG5VGA_DRIVE_C/et3/STDFONT.24. Without the variable, drive C: is the
// current directory when it holds an et3 folder (in any case), else the
// installed PREFIX/share/big5vga/c of an executable in PREFIX/bin/ when that
// exists, else the current directory. A path without a drive is relative to
// the current directory, one that starts with a backslash to the root of
// drive C:. Backslashes and slashes separate names, names match host names
// without regard to ASCII case, "." and ".." are followed but never above
// the drive's root. Only drive C: exists, and only regular files open: a
// directory is EISDIR, a FIFO, device or socket ENXIO, and none of them
// blocks the call. Returns nullptr with errno set when the file cannot be
// opened, after one line on standard error that names the host path tried,
// where drive C: came from, and why. A file opened for reading only is read
// whole at once (up to 64 MiB) and served from memory: its stream seeks and
// reads as a file's does, past the end too, and costs no system call.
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
