#include "tools/type/textlines.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "font/big5index.hpp"
#include "font/fontlayout.hpp"
#include "text/big5uao.hpp"
#include "text/cp437.hpp"
#include "text/quote.hpp"
#include "text/utf8.hpp"
#include "tools/type/linebreaks.hpp"

namespace typetool {
namespace {

// What one read(2) asks for; the buffer holds at most a line and this.
constexpr std::size_t read_size = 64 * 1024;

// A Big5 character is one byte or two, two when big5index knows the pair;
// the mixed writers split a line the same way.
std::size_t big5_length(const std::string& text, std::size_t i)
{
    const auto byte = [&text](std::size_t k) {
        return k < text.size() ? static_cast<std::uint8_t>(text[k]) : std::uint8_t{0};
    };
    return big5index(byte(i), byte(i + 1)) != 0 ? 2 : 1;
}

// Every UTF-8 byte gives at least a quarter of a Big5 byte (a 4-byte
// character becomes one '?'), so a longer UTF-8 line is too long for a
// writer in Big5 whatever it holds.
constexpr std::size_t longest_utf8_line = 4 * longest_line;

std::string writer_limit() { return "; a writer takes at most " + std::to_string(longest_line) + " bytes"; }

} // namespace

InputFile::~InputFile()
{
    if (owned_ && fd_ >= 0)
        close(fd_);
}

bool InputFile::open(const std::string& path, std::string* error)
{
    if (path == "-") {
        fd_ = STDIN_FILENO;
        name_ = "standard input";
        return true;
    }
    name_ = platform::quoted(path);
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        *error = "cannot read " + name_ + ": " + std::strerror(errno);
        return false;
    }
    owned_ = true;
    return true;
}

ssize_t InputFile::read(void* into, std::size_t size) const
{
    for (;;) {
        const ssize_t got = ::read(fd_, into, size);
        if (got >= 0)
            return got;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return -1;
        // Left non-blocking by whoever started us: wait until there is
        // something to read, or its end.
        pollfd ready{fd_, POLLIN, 0};
        if (poll(&ready, 1, -1) < 0 && errno != EINTR)
            return -1;
    }
}

bool LineReader::fill()
{
    if (end_ || read_error_)
        return false;
    // What lies before the last line given is done with.
    if (start_ > 0 && start_ >= buffer_.size() / 2) {
        buffer_.erase(0, start_);
        next_ -= start_;
        start_ = 0;
    }
    const std::size_t had = buffer_.size();
    buffer_.resize(had + read_size);
    const ssize_t got = input_.read(buffer_.data() + had, read_size);
    buffer_.resize(had + static_cast<std::size_t>(got > 0 ? got : 0));
    if (got < 0)
        read_error_ = errno;
    else if (got == 0)
        end_ = true; // the end, or one Ctrl+D at a terminal: never read past it
    return got > 0;
}

LineReader::Got LineReader::next(std::string* line, std::size_t limit, std::string* error)
{
    start_ = next_;
    if (next_ == buffer_.size() && !fill() && next_ == buffer_.size()) {
        if (read_error_) {
            *error = "cannot read " + input_.name() + ": " + std::strerror(read_error_);
            return Got::failed;
        }
        return Got::end;
    }
    ++number_;
    // Up to limit bytes, a CR and the LF tell a line that fits.
    std::size_t scanned = next_;
    for (;;) {
        const std::size_t stop = std::min(buffer_.size(), start_ + limit + 2);
        for (; scanned < stop; ++scanned) {
            const char c = buffer_[scanned];
            if (c == '\n')
                break;
            if (c == '\0') {
                *error = "line " + std::to_string(number_) + " holds a NUL byte (byte " +
                         std::to_string(scanned - start_ + 1) + "), which would end the writer's string there";
                return Got::failed;
            }
        }
        if (scanned < buffer_.size() && buffer_[scanned] == '\n')
            break;
        if (scanned - start_ >= limit + 2)
            return Got::too_long;
        // fill may move the line to the buffer's start.
        const std::size_t offset = scanned - start_;
        if (!fill()) {
            scanned = start_ + offset;
            if (read_error_) {
                *error = "cannot read " + input_.name() + ": " + std::strerror(read_error_);
                return Got::failed;
            }
            break; // the last line, with no LF after it
        }
        scanned = start_ + offset;
    }
    std::size_t end = scanned;
    const bool has_lf = scanned < buffer_.size();
    next_ = has_lf ? scanned + 1 : scanned;
    if (has_lf && end > start_ && buffer_[end - 1] == '\r')
        --end;
    if (end - start_ > limit)
        return Got::too_long;
    line->assign(buffer_, start_, end - start_);
    return Got::line;
}

std::string_view LineReader::ahead(std::size_t size)
{
    while (buffer_.size() - start_ < size && fill()) {
    }
    return std::string_view(buffer_).substr(start_, size);
}

bool looks_like_utf8(std::string_view bytes, bool complete)
{
    bool multibyte = false;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = platform::utf8_length(bytes.data() + i, bytes.size() - i);
        if (length == 0) {
            // A character cut short by the window's end is no sign either
            // way: it counts as valid when some continuation would make it so.
            return !complete && platform::utf8_could_begin(bytes.substr(i));
        }
        multibyte = multibyte || length > 1;
        i += length;
    }
    return multibyte;
}

void UnicodeCharacters::decode(const std::string& input, std::size_t start, bool utf8, std::u32string* out)
{
    // Stands for a character that cannot be shown, as the line-breaking
    // rules class an ideograph.
    constexpr char32_t geta_mark = 0x3013;
    constexpr char32_t replacement = 0xFFFD;
    out->clear();
    for (std::size_t i = start; i < input.size();) {
        std::size_t length;
        std::optional<char32_t> character;
        if (utf8) {
            length = platform::utf8_length(input.data() + i, input.size() - i);
            if (length == 0)
                length = 1;
            else
                character = platform::utf8_decode(std::string_view(input).substr(i, length));
        } else {
            length = big5_length(input, i);
            if (length == 2) {
                const char32_t decoded = platform::uao_decode(static_cast<std::uint16_t>(
                    static_cast<unsigned char>(input[i]) << 8 | static_cast<unsigned char>(input[i + 1])));
                character = decoded != 0 ? decoded : geta_mark;
            } else if (const char32_t drawn = platform::cp437[static_cast<unsigned char>(input[i])])
                character = drawn;
        }
        out->push_back(character.value_or(replacement));
        i += length;
    }
}

bool TextSource::open(const std::string& path, std::string* error)
{
    if (from_ != Encoding::big5 && !converter_.ok()) {
        *error = converter_.error();
        return false;
    }
    if (characters_) {
        unicode_.emplace();
        if (!unicode_->ok()) {
            *error = unicode_->error();
            return false;
        }
    }
    return reader_.open(path, error);
}

void TextSource::decide(const std::string& line)
{
    if (reader_.number() == 1 && line.starts_with(platform::utf8_bom)) {
        from_ = Encoding::utf8;
        return;
    }
    bool high = false;
    for (const char c : line)
        high = high || static_cast<unsigned char>(c) >= 0x80;
    if (!high)
        return;
    const std::string_view window = reader_.ahead(auto_window);
    from_ = looks_like_utf8(window, window.size() < auto_window) ? Encoding::utf8 : Encoding::big5;
    guessed_ = from_ == Encoding::utf8;
}

TextSource::Got TextSource::next(PreparedLine* line, std::string* error)
{
    const std::size_t limit = from_ == Encoding::big5 ? longest_line : longest_utf8_line;
    switch (reader_.next(&raw_, limit, error)) {
    case LineReader::Got::end:
        return Got::end;
    case LineReader::Got::failed:
        return Got::failed;
    case LineReader::Got::too_long:
        *error = "line " + std::to_string(reader_.number()) + " is longer than " + std::to_string(limit) +
                 (from_ == Encoding::big5   ? std::string(" bytes")
                  : from_ == Encoding::utf8 ? " bytes of UTF-8, so longer than " + std::to_string(longest_line) +
                                                  " in Big5"
                                            : " bytes as read, so longer than " + std::to_string(longest_line) +
                                                  " in Big5") +
                 writer_limit();
        return Got::failed;
    case LineReader::Got::line:
        break;
    }
    if (from_ == Encoding::automatic)
        decide(raw_);
    if (from_ == Encoding::big5 && raw_.size() > longest_line) {
        *error = "line " + std::to_string(reader_.number()) + " is " + std::to_string(raw_.size()) +
                 " bytes long" + writer_limit();
        return Got::failed;
    }
    // An automatic source stays undecided while the lines are ASCII, which
    // reads the same either way.
    const bool utf8 = from_ == Encoding::utf8;
    std::size_t bom = 0;
    if (utf8 && reader_.number() == 1 && raw_.starts_with(platform::utf8_bom))
        bom = platform::utf8_bom.size();
    switch (prepare_line(raw_, bom, reader_.number(), utf8, tabs_, converter_, line, &lacking_, error)) {
    case Prepared::line:
        break;
    case Prepared::not_utf8:
        if (guessed_)
            *error += " (--from auto took the input for UTF-8; --from big5 reads it as Big5)";
        return Got::failed;
    case Prepared::too_long:
        return Got::failed;
    }
    if (characters_)
        unicode_->decode(raw_, bom, utf8, &line->characters);
    return Got::line;
}

std::string not_utf8(std::size_t line, std::size_t byte)
{
    return "line " + std::to_string(line) + " is not valid UTF-8 (byte " + std::to_string(byte) + ")";
}

Prepared prepare_line(const std::string& input, std::size_t start, std::size_t number, bool utf8, int tabs,
                      toolshared::Utf8ToBig5& converter, PreparedLine* out, Loss* lacking, std::string* error)
{
    out->text.clear();
    out->columns.clear();
    std::uint32_t column = 0;
    // Each input character once its bytes are in out->text: its column,
    // its tab expanded; false once the line is long enough to be refused
    // below, as there is no need to go on.
    const auto add = [&](std::size_t before) {
        ++column;
        if (tabs > 0 && out->text.size() == before + 1 && out->text.back() == '\t') {
            const std::size_t cells = static_cast<std::size_t>(tabs);
            out->text.back() = ' ';
            while (out->text.size() % cells != 0)
                out->text.push_back(' ');
        }
        out->columns.resize(out->text.size(), column);
        return out->text.size() <= longest_line + 1;
    };
    if (utf8) {
        std::size_t before = 0;
        const auto stop = converter.convert(std::string_view(input).substr(start), true, &out->text,
                                            [&](std::string_view, bool lacks) {
                                                if (lacks)
                                                    lacking->add(number, column + 1);
                                                const bool go_on = add(before);
                                                before = out->text.size();
                                                return go_on;
                                            });
        if (stop.malformed) {
            *error = not_utf8(number, start + stop.used + 1);
            return Prepared::not_utf8;
        }
    } else {
        for (std::size_t i = start; i < input.size();) {
            const std::size_t before = out->text.size();
            const std::size_t length = big5_length(input, i);
            out->text.append(input, i, length);
            i += length;
            if (!add(before))
                break;
        }
    }
    const std::string where = "line " + std::to_string(number);
    if (out->text.size() > longest_line) {
        bool tabbed = false;
        for (const char c : input)
            tabbed = tabbed || c == '\t';
        if (tabbed && tabs > 0)
            *error = where + " is longer than " + std::to_string(longest_line) + " bytes once its tabs are expanded";
        else if (utf8)
            *error = where + " is longer than " + std::to_string(longest_line) + " bytes in Big5 (" +
                     std::to_string(input.size()) + " bytes of UTF-8)";
        else
            *error = where + " is longer than " + std::to_string(longest_line) + " bytes";
        *error += writer_limit();
        return Prepared::too_long;
    }
    return Prepared::line;
}

namespace {

// The first byte from begin of a glyph that passes column 639, as the
// writer chosen lays bytes begin to end out from x (a writer's 16-bit
// arithmetic, render/writers.hpp), or end when all fit. With spaces_hang a
// blank glyph of spaces never passes.
std::size_t first_past_edge(const std::string& text, std::size_t begin, std::size_t end, int dots, Writer writer,
                            std::int16_t x, std::int16_t gap, bool spaces_hang)
{
    // A glyph passes the edge where its record does: a 24-dot single-byte
    // record is two strips, 16 pixels, though it advances 12.
    const int cell = dots == 24 ? 12 : 8;
    const int narrow = dots == 24 ? 16 : 8;
    std::int16_t left = x;
    int advance = 0;
    for (std::size_t i = begin; i < end;) {
        left = static_cast<std::int16_t>(left + advance);
        const std::size_t length = writer == Writer::wide ? 2 : big5_length(text, i);
        const int width = length == 2 ? 2 * cell : narrow;
        const bool blank = text[i] == ' ' && (length == 1 || i + 1 >= end || text[i + 1] == ' ');
        if (left + width > 640 && !(spaces_hang && blank))
            return i;
        advance = writer == Writer::wide ? 2 * cell + gap : static_cast<int>(length) * (cell + gap);
        i += length;
    }
    return end;
}

} // namespace

std::size_t first_cut_column(const PreparedLine& line, int dots, Writer writer, std::int16_t x, std::int16_t gap)
{
    const std::size_t past = first_past_edge(line.text, 0, line.text.size(), dots, writer, x, gap, false);
    return past < line.text.size() ? line.columns[past] : 0;
}

std::vector<Piece> wrap_line(const PreparedLine& line, const std::vector<std::uint8_t>& marks, int dots, Writer writer,
                             std::int16_t x, std::int16_t gap, std::size_t* cut_column)
{
    *cut_column = 0;
    const std::string& text = line.text;
    // Whether a piece may start at byte b, by the marks of the character
    // that starts there.
    const auto may_start = [&](std::size_t b, std::uint8_t mark) {
        if (writer == Writer::wide && b % 2 != 0)
            return false;
        const std::uint32_t column = line.columns[b];
        if (line.columns[b - 1] == column || column > marks.size())
            return false; // inside a character, or a tab's spaces
        return (marks[column - 1] & mark) != 0;
    };
    const auto trimmed = [&text](std::size_t begin, std::size_t end) {
        while (end > begin && text[end - 1] == ' ')
            --end;
        return end;
    };
    std::vector<Piece> pieces;
    for (std::size_t begin = 0;;) {
        const std::size_t past = first_past_edge(text, begin, text.size(), dots, writer, x, gap, true);
        if (past == text.size()) {
            pieces.push_back({begin, trimmed(begin, past)});
            return pieces;
        }
        std::size_t at = 0;
        for (const std::uint8_t mark : {line_may_break, cluster_starts})
            for (std::size_t b = past; b > begin && at == 0; --b)
                if (may_start(b, mark))
                    at = b;
        if (at == 0) {
            *cut_column = line.columns[past];
            pieces.push_back({begin, text.size()});
            return pieces;
        }
        pieces.push_back({begin, trimmed(begin, at)});
        begin = at;
    }
}

void count_missing_glyphs(const PreparedLine& line, std::size_t number, Writer writer, Loss* missing)
{
    const std::string& text = line.text;
    const auto byte = [&text](std::size_t k) {
        return k < text.size() ? static_cast<std::uint8_t>(text[k]) : std::uint8_t{0};
    };
    for (std::size_t i = 0; i < text.size();) {
        const std::uint16_t index = big5index(byte(i), byte(i + 1));
        if (index != 0 && !indexhasrecord(index))
            missing->add(number, line.columns[i]);
        i += writer == Writer::wide || index != 0 ? 2 : 1;
    }
}

void count_wide_drops(const PreparedLine& line, std::size_t number, Loss* dropped)
{
    const std::string& text = line.text;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const char second = i + 1 < text.size() ? text[i + 1] : ' ';
        if (big5_length(text, i) == 2 || (text[i] == ' ' && second == ' '))
            continue;
        dropped->add(number, line.columns[i]);
    }
}

} // namespace typetool
