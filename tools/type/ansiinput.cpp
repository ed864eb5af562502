/*
 * Reads the input in pieces of up to 64 KiB and gives them out as Big5, as they came or converted
 * from UTF-8. After open, next is called until it gives end or failed; drain reads whatever is
 * left without giving it out. Both go through read_piece, which keeps ended_ and tail_ current.
 * The carried bytes and the line and column counts live across pieces, since a character or a line
 * may straddle two.
 */
#include "tools/type/ansiinput.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "text/utf8.hpp"

namespace typetool {

namespace {

constexpr std::size_t piece_size = 64 * 1024;

} // namespace

bool AnsiInput::open(const std::string& path, std::string* error)
{
    if (utf8_ && !converter_.ok()) {
        *error = converter_.error();
        return false;
    }
    return input_.open(path, error);
}

bool AnsiInput::read_piece(std::string* bytes, std::string* error)
{
    bytes->resize(piece_size);
    const ssize_t got = input_.read(bytes->data(), piece_size);
    if (got < 0) {
        *error = "cannot read " + input_.name() + ": " + std::strerror(errno);
        return false;
    }
    bytes->resize(static_cast<std::size_t>(got));
    ended_ = got == 0;
    // The tail spans short reads: 100 bytes and then 60 make 160, of which the first 32 are
    // dropped.
    tail_ += *bytes;
    if (tail_.size() > tail_size)
        tail_.erase(0, tail_.size() - tail_size);
    return true;
}

std::optional<std::string> AnsiInput::file_end(std::size_t count) const
{
    struct stat st;
    if (fstat(input_.fd(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    const off_t size = st.st_size;
    // A file no longer than count is taken whole; with 1000 bytes and a count of 128, reading
    // starts at 872.
    const off_t from = size > static_cast<off_t>(count) ? size - static_cast<off_t>(count) : 0;
    std::string bytes(static_cast<std::size_t>(size - from), '\0');
    std::size_t have = 0;
    while (have < bytes.size()) {
        const ssize_t got =
            pread(input_.fd(), bytes.data() + have, bytes.size() - have, from + static_cast<off_t>(have));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the file has shrunk since fstat, so the bytes promised cannot be had.
        if (got <= 0)
            return std::nullopt;
        have += static_cast<std::size_t>(got);
    }
    return bytes;
}

bool AnsiInput::drain(std::string* error)
{
    std::string bytes;
    while (!ended_)
        if (!read_piece(&bytes, error))
            return false;
    return true;
}

AnsiInput::Got AnsiInput::next(std::string* big5, std::vector<std::uint32_t>* columns, std::string* error)
{
    columns->clear();
    big5->clear();
    if (!utf8_) {
        // A failed read leaves ended_ false, which tells it from the end.
        if (ended_ || !read_piece(big5, error))
            return ended_ ? Got::end : Got::failed;
        return ended_ ? Got::end : Got::piece;
    }
    // UTF-8: a piece may give nothing yet (a character's start held back).
    while (big5->empty()) {
        if (ended_)
            return Got::end;
        std::string bytes;
        if (!read_piece(&bytes, error))
            return Got::failed;
        // The empty last read is converted too, so that bytes still in carry_ are settled with
        // at_end set.
        if (!convert(carry_ + bytes, ended_, big5, columns, error))
            return Got::failed;
    }
    return Got::piece;
}

bool AnsiInput::convert(std::string_view bytes, bool at_end, std::string* big5, std::vector<std::uint32_t>* columns,
                        std::string* error)
{
    carry_.clear();
    const std::string_view bom = platform::utf8_bom;
    if (!started_) {
        // A first piece too short to tell a mark from text waits in carry_ for more.
        if (!at_end && bytes.size() < bom.size() && bom.substr(0, bytes.size()) == bytes) {
            carry_ = bytes;
            return true;
        }
        started_ = true;
        if (bytes.substr(0, bom.size()) == bom) {
            bytes.remove_prefix(bom.size());
            line_bytes_ = bom.size();
        }
    }
    const auto stop = converter_.convert(bytes, at_end, big5, [&](std::string_view character, bool lacking) {
        ++column_;
        if (lacking)
            lacking_.add(line_, column_);
        // Gives the bytes this character added its column: a double-byte character third in its
        // line adds 3 twice. A line feed gets its column before the count restarts.
        columns->resize(big5->size(), column_);
        if (character[0] == '\n') {
            ++line_;
            line_bytes_ = 0;
            column_ = 0;
        } else {
            line_bytes_ += character.size();
        }
        return true;
    });
    if (stop.malformed) {
        *error = not_utf8(line_, line_bytes_ + 1);
        return false;
    }
    carry_ = bytes.substr(stop.used);
    return true;
}

} // namespace typetool
