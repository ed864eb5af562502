#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace platform {

// Writes bytes to path, the one way every program of the machine writes a
// whole file (snapshots, font files, pictures). What path names decides how:
//   "-"                  standard output, written straight
//   a symbolic link      followed to the name it finally means (a dangling
//                        link: the file it names is created)
//   a regular file, or   the bytes go to a new file ".b5v-XXXXXX" beside the
//   nothing yet          real target, which is then renamed over it: the
//                        target is left as it was or holds all of them. The
//                        file gets mode 0666 less the umask. If SIGINT,
//                        SIGTERM or SIGHUP comes meanwhile, the temporary
//                        file is removed and the signal then acts as before.
//   a device or a FIFO   written straight (nothing can replace it whole); a
//                        FIFO that no process has open for reading is
//                        refused at once rather than waited on
//   a directory          refused
// On failure returns false and sets *error to "path: reason", the reason
// the system's text for the failing call (say "No space left on device").
bool write_whole_file(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error);

// Whether write_whole_file(path, ...) can be expected to succeed, as far as
// is known without writing: for a program to find out before its work, not
// after it. False (and *error set as above) for a missing or read-only
// directory, a directory in path's place, or a link loop.
bool check_output_place(const std::string& path, std::string* error);

// Whether dir is a directory that files can be made in; if not, sets
// *error to "dir: reason".
bool writable_directory(const std::string& dir, std::string* error);

// For tests: when set, called with the temporary file's name once it
// exists, before a byte is written to it.
extern void (*whole_file_test_hook)(const char* temporary);

} // namespace platform
