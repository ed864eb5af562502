// big5vga-type's input side over random byte streams that arrive in
// random pieces, as from a pipe or a terminal: the line reader on its own
// with a random line limit, and the text source (line reader, encoding
// guess, UTF-8 conversion, tab expansion) that feeds the writers, with the
// screen geometry asked of each line it gives.
//
// The stream is standard input, a SOCK_SEQPACKET socket holding the input
// as up to 16 messages, so that every read(2) returns exactly one piece.
//
// Line reader, checked against lines split here: each line as it is
// between LFs, a CR before its LF dropped, numbered from 1; a line holding
// a NUL byte fails naming its number, one longer than the limit is too
// long (or fails, when it also holds a NUL byte), and either ends the
// reading; ahead() sees the input from the start of the last line given.
// Text source: every line it gives has no NUL and no LF, at most 32767
// bytes, one column (from 1, never falling) for each byte and one Unicode
// character for each column; every failure is one line. Wrapped, by each
// writer of each set, the line's pieces run in order from its start, only
// spaces between and after them, each starting at an even byte under
// --writer wide, and each fitting the screen but the last when the line is
// cut, which it is only at a character in that piece.
//
// Input: mode (1 byte: bit 0 the text source instead of the line reader,
// its bits 1-2 then the encoding: auto, big5, utf-8, auto; for the line
// reader bits 1-7 times 9 the size ahead() is asked for), the line limit
// or tab stops (1 byte), x and gap for the geometry (2 bytes each), pieces
// (1 byte: 1 + its value modulo 16), the length of each piece but the last
// (1 byte: 1 + its value), then the stream.

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzzinput.hpp"
#include "tools/type/linebreaks.hpp"
#include "tools/type/textlines.hpp"

namespace {

int saved_stdin = -1;

// Makes standard input a socket that returns the pieces one read at a
// time, then the end.
void stdin_from(const std::vector<std::string>& pieces)
{
    int sv[2];
    FUZZ_CHECK(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv) == 0, "socketpair failed");
    for (const std::string& piece : pieces)
        FUZZ_CHECK(write(sv[1], piece.data(), piece.size()) == static_cast<ssize_t>(piece.size()),
                   "cannot queue %zu bytes", piece.size());
    close(sv[1]);
    FUZZ_CHECK(dup2(sv[0], STDIN_FILENO) == STDIN_FILENO, "dup2 failed");
    close(sv[0]);
}

void restore_stdin() { FUZZ_CHECK(dup2(saved_stdin, STDIN_FILENO) == STDIN_FILENO, "cannot restore stdin"); }

bool one_line(const std::string& error) { return !error.empty() && error.find('\n') == std::string::npos; }

struct Expected {
    std::string text; // CR before LF dropped
    std::size_t offset;
};

std::vector<Expected> split_lines(const std::string& stream)
{
    std::vector<Expected> lines;
    std::size_t start = 0;
    while (start < stream.size()) {
        const std::size_t lf = stream.find('\n', start);
        const std::size_t end = lf == std::string::npos ? stream.size() : lf;
        std::string text = stream.substr(start, end - start);
        if (lf != std::string::npos && !text.empty() && text.back() == '\r')
            text.pop_back();
        lines.push_back({text, start});
        start = lf == std::string::npos ? stream.size() : lf + 1;
    }
    return lines;
}

void check_reader(const std::string& stream, std::size_t limit, std::size_t look)
{
    typetool::LineReader reader;
    std::string error;
    FUZZ_CHECK(reader.open("-", &error), "cannot open standard input: %s", error.c_str());
    const std::string_view first = reader.ahead(look);
    FUZZ_CHECK(first == std::string_view(stream).substr(0, look), "ahead(%zu) before any line is not the input", look);

    const std::vector<Expected> lines = split_lines(stream);
    for (std::size_t i = 0;; ++i) {
        std::string line;
        error.clear();
        const auto got = reader.next(&line, limit, &error);
        if (i == lines.size()) {
            FUZZ_CHECK(got == typetool::LineReader::Got::end, "no end after %zu lines", i);
            break;
        }
        const Expected& want = lines[i];
        const bool nul = want.text.find('\0') != std::string::npos;
        FUZZ_CHECK(reader.number() == i + 1, "line %zu numbered %zu", i + 1, reader.number());
        if (want.text.size() > limit) {
            FUZZ_CHECK(got == typetool::LineReader::Got::too_long || (nul && got == typetool::LineReader::Got::failed),
                       "line %zu of %zu bytes, past the limit %zu, not refused", i + 1, want.text.size(), limit);
            if (got == typetool::LineReader::Got::failed)
                FUZZ_CHECK(one_line(error), "no one-line error for line %zu", i + 1);
            break;
        }
        if (nul) {
            FUZZ_CHECK(got == typetool::LineReader::Got::failed, "line %zu with a NUL byte not refused", i + 1);
            FUZZ_CHECK(one_line(error) && error.find("line " + std::to_string(i + 1)) != std::string::npos,
                       "error for a NUL byte in line %zu: '%s'", i + 1, error.c_str());
            break;
        }
        FUZZ_CHECK(got == typetool::LineReader::Got::line, "line %zu not given (%d)", i + 1, static_cast<int>(got));
        FUZZ_CHECK(line == want.text, "line %zu is not as split", i + 1);
        const std::string_view view = reader.ahead(look);
        FUZZ_CHECK(view == std::string_view(stream).substr(want.offset, look), "ahead(%zu) at line %zu is wrong",
                   look, i + 1);
    }
}

bool only_spaces(const std::string& text, std::size_t begin, std::size_t end)
{
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(begin),
                       text.begin() + static_cast<std::ptrdiff_t>(end), [](char c) { return c == ' '; });
}

void check_wrap(const typetool::PreparedLine& line, const std::vector<std::uint8_t>& marks, int dots,
                typetool::Writer writer, std::int16_t x, std::int16_t gap)
{
    std::size_t cut = 0;
    const std::vector<typetool::Piece> pieces = typetool::wrap_line(line, marks, dots, writer, x, gap, &cut);
    FUZZ_CHECK(!pieces.empty() && pieces[0].begin == 0, "no piece from the line's start");
    std::size_t end = 0;
    for (std::size_t n = 0; n < pieces.size(); ++n) {
        const typetool::Piece& piece = pieces[n];
        FUZZ_CHECK(piece.begin >= end && piece.begin <= piece.end && piece.end <= line.text.size(),
                   "piece %zu is bytes %zu to %zu after %zu", n, piece.begin, piece.end, end);
        FUZZ_CHECK(only_spaces(line.text, end, piece.begin), "more than spaces before piece %zu", n);
        FUZZ_CHECK(writer == typetool::Writer::mixed || piece.begin % 2 == 0, "wide piece %zu at byte %zu", n,
                   piece.begin);
        typetool::PreparedLine alone;
        alone.text = line.text.substr(piece.begin, piece.end - piece.begin);
        alone.columns.assign(line.columns.begin() + static_cast<std::ptrdiff_t>(piece.begin),
                             line.columns.begin() + static_cast<std::ptrdiff_t>(piece.end));
        // Spaces hang: only another glyph past the edge is a fault.
        const std::size_t past = typetool::first_cut_column(alone, dots, writer, x, gap);
        const auto at = std::find(alone.columns.begin(), alone.columns.end(), past);
        const bool space =
            at != alone.columns.end() && alone.text[static_cast<std::size_t>(at - alone.columns.begin())] == ' ';
        const bool last = n + 1 == pieces.size();
        FUZZ_CHECK(past == 0 || space || (last && past == cut), "piece %zu passes the edge at column %zu (cut %zu)",
                   n, past, cut);
        end = piece.end;
    }
    FUZZ_CHECK(cut != 0 || only_spaces(line.text, end, line.text.size()), "more than spaces after the last piece");
}

void check_source(typetool::Encoding from, int tabs, std::int16_t x, std::int16_t gap)
{
    static typetool::LineBreaker breaker;
    FUZZ_CHECK(breaker.ok(), "%s", breaker.error().c_str());
    typetool::TextSource source(from, tabs, true);
    std::string error;
    FUZZ_CHECK(source.open("-", &error), "cannot open standard input: %s", error.c_str());
    typetool::PreparedLine line;
    for (;;) {
        error.clear();
        const auto got = source.next(&line, &error);
        if (got == typetool::TextSource::Got::end)
            break;
        if (got == typetool::TextSource::Got::failed) {
            FUZZ_CHECK(one_line(error), "not a one-line error: '%s'", error.c_str());
            break;
        }
        FUZZ_CHECK(line.text.size() <= typetool::longest_line, "a line of %zu bytes", line.text.size());
        FUZZ_CHECK(line.text.find('\0') == std::string::npos && line.text.find('\n') == std::string::npos,
                   "a NUL or LF in line %zu", source.number());
        FUZZ_CHECK(line.columns.size() == line.text.size(), "%zu columns for %zu bytes", line.columns.size(),
                   line.text.size());
        for (std::size_t i = 0; i < line.columns.size(); ++i)
            FUZZ_CHECK(line.columns[i] >= 1 && (i == 0 || line.columns[i] >= line.columns[i - 1]),
                       "column %u at byte %zu", line.columns[i], i);

        const std::uint32_t last = line.columns.empty() ? 0 : line.columns.back();
        FUZZ_CHECK(line.characters.size() == last, "%zu characters for %u columns", line.characters.size(), last);
        const std::vector<std::uint8_t> marks = breaker.marks(line.characters);
        for (const int dots : {24, 15})
            for (const typetool::Writer writer : {typetool::Writer::mixed, typetool::Writer::wide}) {
                const std::size_t cut = typetool::first_cut_column(line, dots, writer, x, gap);
                FUZZ_CHECK(cut <= last, "cut at column %zu of %u", cut, last);
                check_wrap(line, marks, dots, writer, x, gap);
            }
        typetool::Loss dropped;
        typetool::count_wide_drops(line, source.number(), &dropped);
        FUZZ_CHECK(dropped.count <= line.text.size() / 2 + 1, "%zu drops in %zu bytes", dropped.count,
                   line.text.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    saved_stdin = dup(STDIN_FILENO);
    FUZZ_CHECK(saved_stdin >= 0, "cannot keep standard input");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const auto mode = in.take<std::uint8_t>();
    const auto setting = in.take<std::uint8_t>();
    const auto x = in.take<std::int16_t>();
    const auto gap = in.take<std::int16_t>();
    const int count = 1 + in.take<std::uint8_t>() % 16;
    std::vector<std::size_t> lengths;
    for (int i = 0; i + 1 < count; ++i)
        lengths.push_back(1 + in.take<std::uint8_t>());
    const std::string stream(reinterpret_cast<const char*>(in.rest()), in.left());

    // No piece is empty: an empty read is the end of the input.
    std::vector<std::string> pieces;
    std::size_t at = 0;
    for (const std::size_t length : lengths) {
        if (at == stream.size())
            break;
        pieces.push_back(stream.substr(at, length));
        at += pieces.back().size();
    }
    if (at < stream.size())
        pieces.push_back(stream.substr(at));

    stdin_from(pieces);
    if (mode & 1) {
        const typetool::Encoding encodings[] = {typetool::Encoding::automatic, typetool::Encoding::big5,
                                                typetool::Encoding::utf8, typetool::Encoding::automatic};
        check_source(encodings[(mode >> 1) & 3], setting % 17, x, gap);
    } else {
        check_reader(stream, setting, static_cast<std::size_t>(mode >> 1) * 9);
    }
    restore_stdin();
    return 0;
}
