#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/shared/charset.hpp"
#include "tools/type/options.hpp"

namespace typetool {

// The longest line a writer can take: it counts a string's length in
// signed 16 bits.
inline constexpr std::size_t longest_line = 32767;

// How much input --from auto looks at, from the first line holding a byte
// above 0x7F on, before it decides.
inline constexpr std::size_t auto_window = 64 * 1024;

// Where something was first lost, and how often.
struct Loss {
    std::size_t count = 0;
    std::size_t line = 0;   // from 1
    std::size_t column = 0; // from 1: characters of the input line
    void add(std::size_t at_line, std::size_t at_column)
    {
        if (count++ == 0) {
            line = at_line;
            column = at_column;
        }
    }
};

// The file a run reads: a host file, or standard input as "-", closed with
// the object when it was opened here.
class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens path for reading. On failure false with one line in *error.
    bool open(const std::string& path, std::string* error);

    int fd() const { return fd_; }
    // read(2) of at most size bytes, waiting (in poll, not spinning) for
    // input that a non-blocking descriptor has not yet got, and again after
    // a signal: what read returns then, 0 at the end, -1 with errno.
    ssize_t read(void* into, std::size_t size) const;
    // How messages name it: "standard input" or the path, quoted when it
    // needs to be (platform::quoted).
    const std::string& name() const { return name_; }

private:
    int fd_ = -1;
    bool owned_ = false;
    std::string name_;
};

// Reads a host file or standard input line by line, holding only the line
// at hand and a bounded read-ahead, however long or endless the input.
// Lines end at LF; a CR just before the LF is dropped; an LF at the very end
// ends the last line and starts none, so "" and "\n" are no line and one
// empty line. Each read(2) that returns nothing is the end: one Ctrl+D ends
// typed input.
class LineReader {
public:
    // Opens path, "-" for standard input. On failure false with one line in
    // *error.
    bool open(const std::string& path, std::string* error) { return input_.open(path, error); }

    enum class Got { line, end, too_long, failed };
    // The next line into *line. A line longer than limit bytes is
    // Got::too_long (nothing more of it is read); a line that holds a NUL
    // byte, or a read that fails, is Got::failed with one line in *error
    // naming the line (from 1). Either is said as soon as it is read.
    Got next(std::string* line, std::size_t limit, std::string* error);

    // The line number of the last line that next gave.
    std::size_t number() const { return number_; }

    // Up to size bytes of the input from the start of the last line next
    // gave (fewer at the end of the input), reading ahead as needed; a read
    // that fails ends the view there and is said by a later next.
    std::string_view ahead(std::size_t size);

private:
    // Reads once more into buffer_; false at the end or on failure.
    bool fill();

    InputFile input_;
    std::string buffer_;
    std::size_t start_ = 0; // where the last line given starts in buffer_
    std::size_t next_ = 0;  // where the next line starts in buffer_
    bool end_ = false;
    int read_error_ = 0;
    std::size_t number_ = 0;
};

// Whether bytes are valid UTF-8 holding a multi-byte character; when
// complete is false, bytes are cut from a longer text, and a character cut
// short at their end still counts as valid.
bool looks_like_utf8(std::string_view bytes, bool complete);

// One input line made ready for a writer: Big5 bytes, tabs expanded, and
// for each byte the input character (column, from 1) it came from; when
// asked for, the input characters in Unicode too, characters[c - 1] being
// column c's.
struct PreparedLine {
    std::string text;
    std::vector<std::uint32_t> columns;
    std::u32string characters;
};

// The input characters of a line in Unicode, for the line-breaking rules:
// UTF-8 as it is; a Big5 pair through the Big5-UAO tables (a pair they
// lack as U+3013 GETA MARK, the sign of a character that cannot be shown), a single
// byte as the code page 437 character the font draws for it.
class UnicodeCharacters {
public:
    // The Big5-UAO tables are built in: always ok, for callers that ask.
    bool ok() const { return true; }
    const std::string& error() const { return error_; }

    // The characters of input from byte start on into *out, split as
    // prepare_line splits them; input is well-formed when utf8.
    void decode(const std::string& input, std::size_t start, bool utf8, std::u32string* out);

private:
    std::string error_;
};

// The input as lines ready for a writer, in Big5, decoded as from says
// (automatic: decided on the first line holding a byte above 0x7F, from
// what auto_window bytes from there on hold; a UTF-8 byte order mark at the
// start decides at once and is dropped).
class TextSource {
public:
    // With characters, each line comes with its characters in Unicode.
    TextSource(Encoding from, int tabs, bool characters = false)
        : from_(from), tabs_(tabs), characters_(characters) {}

    // Opens path ("-": standard input). On failure false with one line in
    // *error.
    bool open(const std::string& path, std::string* error);

    // The next line, or the end; on failure (unreadable, a NUL byte, invalid
    // UTF-8, too long for a writer) Got::failed with one line in *error.
    enum class Got { line, end, failed };
    Got next(PreparedLine* line, std::string* error);

    std::size_t number() const { return reader_.number(); }
    // The characters Big5 lacks, each drawn as '?'.
    const Loss& lacking() const { return lacking_; }

private:
    // Settles an automatic encoding on line, when it holds a byte above 0x7F.
    void decide(const std::string& line);

    LineReader reader_;
    Encoding from_;
    int tabs_;
    bool characters_;
    toolshared::Utf8ToBig5 converter_{toolshared::Big5Reach::writers}; // what the writers draw
    std::optional<UnicodeCharacters> unicode_;
    std::string raw_;
    bool guessed_ = false; // UTF-8 by the look of the input, not by a byte order mark or --from
    Loss lacking_;
};

// The one line of an input that is not UTF-8: "line N is not valid UTF-8
// (byte M)", both from 1.
std::string not_utf8(std::size_t line, std::size_t byte);

// What became of an input line.
enum class Prepared { line, not_utf8, too_long };

// Decodes one input line from byte start on (past a byte order mark; byte
// numbers in errors still count from the line's start) (Big5 bytes, or
// UTF-8 converted through converter) into *out, expanding each tab to the
// next multiple of tabs half-width cells (a byte is one cell; tabs 0 keeps
// the tab); a character Big5 lacks becomes '?' and is added to *lacking.
// Prepared::line when it is ready, else what is wrong with it (invalid
// UTF-8, too long for a writer once converted or expanded), with one line
// in *error naming line number.
Prepared prepare_line(const std::string& input, std::size_t start, std::size_t number, bool utf8, int tabs,
                      toolshared::Utf8ToBig5& converter, PreparedLine* out, Loss* lacking, std::string* error);

// The screen's geometry of one writer call: the input character of the
// first glyph not wholly left of column 640 (0 when every glyph fits), as
// the writer chosen lays the text out from x with gap.
std::size_t first_cut_column(const PreparedLine& line, int dots, Writer writer, std::int16_t x, std::int16_t gap);

// One screen line of a wrapped input line: bytes begin to end of its text,
// drawn by one writer call from x.
struct Piece {
    std::size_t begin;
    std::size_t end;
};

// Wraps line (its characters given) so that each piece fits left of column
// 640, breaking where marks (from LineBreaker) allow: at the last break
// point that fits, else, for a word wider than a line, at the last start of
// a character (a grapheme cluster) that fits. Spaces at a piece's end hang
// past the edge and are not drawn. Under --writer wide a piece starts only
// at an even byte, as that writer pairs bytes from its string's start.
// When not even a piece's first character fits, the rest of the line is
// one piece, cut at the edge: *cut_column is then its first character past
// the edge (else 0). An empty line is one empty piece.
std::vector<Piece> wrap_line(const PreparedLine& line, const std::vector<std::uint8_t>& marks, int dots, Writer writer,
                             std::int16_t x, std::int16_t gap, std::size_t* cut_column);

// Counts into *missing the double-byte characters that no font file holds
// (codes A3C0-A3FE and C8D4-C8FE, such as A3E1, the euro sign), which the
// writer draws blank, split as the writer chosen splits the line.
void count_missing_glyphs(const PreparedLine& line, std::size_t number, Writer writer, Loss* missing);

// For --writer wide: counts into *dropped the pairs of bytes that are no
// Big5 character (two spaces aside), which that writer draws blank.
void count_wide_drops(const PreparedLine& line, std::size_t number, Loss* dropped);

} // namespace typetool
