#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace typetool {

// What the Unicode rules say of the place before one character of a line.
enum BreakMark : std::uint8_t {
    line_may_break = 1,  // UAX #14: a line may end just before it
    cluster_starts = 2,  // UAX #29: a user-perceived character starts with it
};

// ICU's line and character break iterators, opened once and used line by
// line. Every break point comes from them: the line-breaking rules of the
// Unicode version ICU was built with, none of big5vga's own.
class LineBreaker {
public:
    LineBreaker();
    ~LineBreaker();
    LineBreaker(const LineBreaker&) = delete;
    LineBreaker& operator=(const LineBreaker&) = delete;

    // false when ICU could not open its iterators (its data missing);
    // error() then says why in one line.
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

    // For each character of line, the BreakMarks of the place before it
    // (the first character's are those of a line's start: no break, a
    // cluster). A code point that is no character (a surrogate, beyond
    // U+10FFFF) is taken as U+FFFD.
    std::vector<std::uint8_t> marks(const std::u32string& line);

private:
    struct Iterators;
    std::unique_ptr<Iterators> iterators_;
    bool ok_ = false;
    std::string error_;
};

} // namespace typetool
