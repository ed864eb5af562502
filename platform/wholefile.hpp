#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <csignal>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

// The files one run writes, kept all together or not at all: the one way
// every program of the machine writes a whole file (snapshots, font files,
// pictures, sheets). What a path names decides how it is written:
//   "-"                  standard output, written straight
//   a symbolic link      followed to the name it finally means, as the
//                        kernel would follow it: in a sticky folder that
//                        anyone may write to, only a link owned by the
//                        writer or by the folder's owner (else refused). A
//                        dangling link: the file it names is made.
//   nothing yet          the bytes go to an unnamed file (O_TMPFILE) that is
//                        then linked in: the name appears only whole, with
//                        mode 0666 less the umask
//   a regular file       the same, after the old file is renamed aside to a
//                        hidden backup ".b5v-XXXXXX-N" in its own folder;
//                        the new file keeps the old one's mode, and, when
//                        the writer may give them (root), its owner and
//                        group. Hard links to the old file stay with it.
//   a device or a FIFO   written in place (nothing can replace it whole) and
//                        never removed; a FIFO that no process has open for
//                        reading is refused at once rather than waited on
//   a directory          refused
// keep() removes the backups. A run that ends without keep(), by undo(),
// its destructor, or any signal that ends the process (but SIGKILL), puts
// every path back as it found it: its new files go and the backups are
// renamed back. Links are never removed.
//
// A run's memory does not grow with names that count up in one folder
// (NAME-1.png, NAME-2.png, ...): those are one entry. Other threads of the
// program must keep the ending signals blocked while a run writes.
//
// Where the file system has no O_TMPFILE, or BIG5VGA_NO_TMPFILE is set to
// anything (for tests), the bytes go to a hidden name ".b5v-XXXXXX-N.new"
// first, removed like the rest when the run fails.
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
