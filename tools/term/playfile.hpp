#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A file --play shows, read as it is shown, a piece at a time, from any
// kind of file that reads: a regular file, a FIFO, a character device, or
// standard input ("-"). What it shows is what cat would show in a
// terminal: every LF a CR LF as a pty's output processing makes it, and a
// SAUCE record at the very end (with the Ctrl+Z and the comments before
// it) left out. Only the tail that may be such a record is held back until
// the end of the file shows whether it is one, so that memory stays the
// same whatever the file's size, an endless one included.
namespace termtool {

// The most a SAUCE record and what goes with it can take at a file's end:
// the 128-byte record, "COMNT" with up to 255 comment lines of 64 bytes
// before it, and the Ctrl+Z before those.
inline constexpr std::size_t sauce_tail = 128 + 5 + 255 * 64 + 1;

// How much of end, the last bytes of a file (at most sauce_tail of them,
// or the whole file), is the art: all of it, or what comes before a SAUCE
// record's Ctrl+Z (or before the record, when no Ctrl+Z is close enough).
std::size_t art_length(std::string_view end);

class PlayFile {
public:
    PlayFile() = default;
    ~PlayFile();
    PlayFile(const PlayFile&) = delete;
    PlayFile& operator=(const PlayFile&) = delete;

    // Opens path ("-": standard input) for reading, without waiting for a
    // FIFO's writer. False with "cannot play PATH: REASON" in *error when it
    // cannot be opened or is a directory.
    bool open(const std::string& path, std::string* error);

    // The descriptor to wait on for more while wants_input().
    int fd() const { return fd_; }
    // Whether the file has more to give and there is room for it: it is
    // read no faster than it is shown.
    bool wants_input() const;
    // Reads what the file has now, one piece at most; its end ends the
    // file. False with a reason in *error when it cannot be read (the file
    // then ends where the failure came).
    bool read_some(std::string* error);
    // Pieces that do not come through a descriptor (tests, a file given
    // whole): appended as if read; end() as the file's end.
    void append(std::string_view bytes);
    void end();

    // The bytes ready to be shown, in order; valid until the next
    // read_some, append or end.
    std::string_view ready() const { return std::string_view(shown_).substr(taken_); }
    // n bytes of ready() have been shown (what ready() gave stays valid).
    void take(std::size_t n);
    // The whole file has been read and shown.
    bool finished() const { return at_end_ && taken_ == shown_.size(); }

private:
    void release(std::size_t n); // n bytes from the front of raw_ become shown

    std::string path_;
    int fd_ = -1;
    bool own_fd_ = false;
    bool at_end_ = false;
    std::string raw_; // read; from released_ on not yet shown, at most sauce_tail and a piece
    std::size_t released_ = 0;
    std::string shown_; // LF made CR LF, taken_ bytes of it shown
    std::size_t taken_ = 0;
};

} // namespace termtool
