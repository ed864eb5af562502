#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/shared/charset.hpp"
#include "tools/type/textlines.hpp"

namespace typetool {

// The text of --ansi as it comes: a host file or standard input ("-"),
// one read(2) a piece, so memory stays bounded however long the input (an
// empty read is the end: one Ctrl+D ends typed input). No byte is refused:
// a NUL is a character, and art files carry a record holding NULs after
// their end-of-file mark. UTF-8 is converted to Big5 character by
// character, a byte order mark at the start dropped and a character Big5
// lacks becoming '?'; escape sequences, being ASCII, pass as they are (a
// character can hold none, so UTF-8 has no two-colour characters).
class AnsiInput {
public:
    explicit AnsiInput(bool utf8) : utf8_(utf8) {}
    AnsiInput(const AnsiInput&) = delete;
    AnsiInput& operator=(const AnsiInput&) = delete;

    // Opens path ("-": standard input), and for UTF-8 the converter. On
    // failure false with one line in *error.
    bool open(const std::string& path, std::string* error);

    enum class Got { piece, end, failed };
    // The next piece into *big5. For UTF-8, *columns gets each byte's
    // column in its input line (from 1, in characters); for Big5 it is
    // emptied, the columns being bytes. A read that fails, or UTF-8 that is
    // not well-formed, is Got::failed with one line in *error naming the
    // line and byte (from 1).
    Got next(std::string* big5, std::vector<std::uint32_t>* columns, std::string* error);

    // Characters Big5 lacks, each drawn as '?'.
    const Loss& lacking() const { return lacking_; }

    // The last bytes of a regular file, up to count, read without moving
    // through it (for the record art files end with); nullopt for anything
    // else, whose end comes only as it is read.
    std::optional<std::string> file_end(std::size_t count) const;
    // Reads on to the end without converting, for what the last bytes
    // hold; false with one line in *error when a read fails.
    bool drain(std::string* error);
    // The last bytes read, up to tail_size, as they came.
    static constexpr std::size_t tail_size = 128;
    const std::string& tail() const { return tail_; }

private:
    bool read_piece(std::string* bytes, std::string* error);
    bool convert(std::string_view bytes, bool at_end, std::string* big5, std::vector<std::uint32_t>* columns,
                 std::string* error);

    bool utf8_;
    InputFile input_;
    toolshared::Utf8ToBig5 converter_;
    std::string carry_;      // a UTF-8 character that the last piece cut short
    bool started_ = false;   // past the place of a byte order mark
    bool ended_ = false;
    std::size_t line_ = 1;
    std::size_t line_bytes_ = 0; // bytes of the line before the piece's next
    std::uint32_t column_ = 0;   // characters of the line so far
    Loss lacking_;
    std::string tail_;
};

} // namespace typetool
