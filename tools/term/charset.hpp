#pragma once

#include <span>
#include <string>
#include <string_view>

#include "ansi/cell.hpp"
#include "tools/shared/charset.hpp"
#include "tools/term/options.hpp"

// The terminal's encodings, both ways: the command's bytes to the bytes
// the screen holds (Big5, or code page 437 bytes as they are; a UTF-8
// command's bytes go to the screen as they are, which reads UTF-8 itself),
// typed and pasted text (UTF-8 from the desktop) to the command's encoding,
// and a Big5 or code page 437 screen's cells back to UTF-8 for the
// clipboard.
namespace termtool {

class Charset {
public:
    explicit Charset(Encoding encoding);

    // Whether glibc has the converters; error() says which it lacks.
    bool ok() const;
    // The command's encoding.
    Encoding encoding() const { return encoding_; }
    const std::string& error() const { return error_; }

    // Appends to *screen what the command's bytes show as on a Big5
    // screen: UTF-8 becomes Big5 (as for the status line), a character Big5
    // lacks or a malformed byte '?'; a character cut at the end of bytes
    // waits for the next call.
    void to_screen(std::string_view bytes, std::string* screen);

    // Appends the command's form of UTF-8 text to *out. Characters the
    // encoding lacks (and malformed bytes) are left out; returns how many.
    std::size_t from_utf8(std::string_view text, std::string* out);

    // The UTF-8 form of cells first to last of row, a double-byte
    // character read whole (the caller keeps pairs whole), DEC line
    // drawing as the characters it draws.
    std::string cells_to_utf8(std::span<const ansi::Cell> row, int first, int last);

private:
    Encoding encoding_;
    std::string error_;
    std::string held_; // the start of a UTF-8 character cut by a read
    toolshared::Utf8ToBig5 to_big5_;
};

} // namespace termtool
