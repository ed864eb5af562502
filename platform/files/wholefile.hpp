#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <csignal>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

// The files one run writes, all kept or none: how the machine writes every
// whole file (snapshots, font files, pictures, sheets).
//
//   path names        written                           on undo
//   "-"               to standard output, straight      -
//   nothing yet       to an unnamed file (O_TMPFILE),   removed
//                     linked in whole, 0666 less umask
//   a regular file    so, the old one renamed aside as  the old one back
//                     ".b5v-XXXXXX-N" (hard links stay
//                     with it), its mode kept, as root
//                     its owner and group too
//   a link            to what it leads to (made when    the link stays;
//                     missing), followed as the kernel  its end as above
//                     does; in a sticky folder anyone
//                     may write to, only a link of the
//                     writer or of the folder's owner,
//                     any other refused
//   a device, a FIFO  in place; a FIFO nobody reads is  never removed
//                     refused at once
//   a directory       refused                           -
//
// keep() removes the backups; undo(), the destructor or a signal that ends
// the process (SIGKILL aside) puts every path back. Names that count up in
// one folder (NAME-1.png, ...) take one entry of memory. Other threads keep
// the ending signals blocked while a run writes. Without O_TMPFILE, or with
// BIG5VGA_NO_TMPFILE set (tests), new bytes go to ".b5v-XXXXXX-N.new" first.
class OutputRun {
public:
    OutputRun();
    ~OutputRun();
    OutputRun(const OutputRun&) = delete;
    OutputRun& operator=(const OutputRun&) = delete;

    // Writes bytes to path as above. On failure returns false and sets
    // *error to "path: reason", the reason the system's text for the
    // failing call (say "No space left on device"); what this write had
    // changed is put back at once, the run's earlier writes stay until
    // keep() or undo().
    bool write(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error);

    // The run succeeded: its files stay, the backups go.
    void keep();

    // The run failed: every path it wrote is put back as it found it.
    void undo();

    struct Change;

private:
    friend void undo_all_runs();
    bool replace(int directory, const std::string& name, const struct stat* old, const std::string& path,
                 std::span<const std::uint8_t> bytes, std::string* error);
    void remember(int directory, const std::string& name, bool replaced);
    void put_back() noexcept;

    char token_[8];              // the run's own letters, in its hidden names
    unsigned long writes_ = 0;   // writes begun, each numbering its hidden names
    std::vector<Change> changes_;
    int pending_directory_ = -1; // a hidden new file being written, if any
    char pending_name_[40] = {};
    volatile std::sig_atomic_t settled_ = 0; // put back, and not to be again
    OutputRun* next_ = nullptr;  // the runs alive, for the signal handler
};

// Writes bytes to path as a run of one file, kept at once.
bool write_whole_file(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error);

// Whether write_whole_file(path, ...) can be expected to succeed, as far as
// is known without writing: for a program to find out before its work, not
// after it. False (and *error set as above) for a missing or read-only
// directory, a directory in path's place, a link loop or a link that is
// not followed.
bool check_output_place(const std::string& path, std::string* error);

// check_output_place for each of paths, and that no two of them name one
// file (say "x-15.bdf" twice, or through a link): else false with
// "A and B are one file" in *error.
bool check_output_places(std::span<const std::string> paths, std::string* error);

// What path names, for a program that must treat files apart from the
// rest: standard output ("-"), a directory, a regular file or a new name,
// or anything else (a device, a FIFO, a socket). Links are followed as
// write_whole_file follows them.
enum class OutputKind { standard_output, directory, file, other };
OutputKind output_kind(const std::string& path);

// Whether dir is a directory that files can be made in; if not, sets
// *error to "dir: reason".
bool writable_directory(const std::string& dir, std::string* error);

// For tests: when set, called with the hidden new file's name ("" when it
// has none, made with O_TMPFILE) once it exists, before a byte is written
// to it.
extern void (*whole_file_test_hook)(const char* temporary);

} // namespace platform
