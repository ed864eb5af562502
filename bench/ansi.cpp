#include "bench/ansi.hpp"

#include <cstdint>
#include <memory>
#include <string>

#include "ansi/painter.hpp"
#include "ansi/screen.hpp"
#include "bench/peer.hpp"
#include "bench/table.hpp"

namespace bench {

namespace {

constexpr std::size_t art_mib = 4;

} // namespace

std::string dense_art(std::size_t bytes, Art kind)
{
    const bool utf8 = kind == Art::utf8;
    static const char* const big5_pieces[] = {
        "\xA4\xA4", "\xA4\xE5", "\xC2\x49", "\xB0\x7D", "\xA2\x77", "\xA2\x78", "\xA2\x7A", "\xA2\x69",
        "\xA2\xA8", "\xF9\xFE", "ab",       "  ",       "\xA1\x40", "\xA2\x6D", "\xA6\x72", "\xF9\xF9",
    };
    // The same characters: box lines and blocks of one column, Chinese and
    // the ideographic space of two, "ab"; and a dash, quotes and a circle
    // that programs count as one column and only Big5 draws.
    static const char* const utf8_pieces[] = {
        "中", "文", "測", "試", "─", "│", "└", "█", "◢", "▓", "ab", "  ", "　", "—", "“”", "○",
    };
    // Pairs of ASCII characters in place of the Big5 ones, for a peer that
    // reads bytes 0x80-0x9F as C1 controls.
    static const char* const ascii_pieces[] = {
        "##", "ab", "--", "||", "+-", "==", "[]", "<>", "**", "..", "ab", "  ", "__", "oo", "/\\", "%%",
    };
    const char* const* pieces = utf8 ? utf8_pieces : kind == Art::ascii ? ascii_pieces : big5_pieces;
    std::string art;
    art.reserve(bytes + 64);
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    int column = 0;
    while (art.size() < bytes) {
        const unsigned r = next();
        if (r % 4 == 0)
            art += "\x1b[" + std::to_string(r % 2) + ";" + std::to_string(30 + r / 4 % 8) + ";" +
                   std::to_string(40 + r / 32 % 8) + "m";
        if (r % 97 == 0)
            art += "\x1b[" + std::to_string(1 + r / 7 % 24) + ";" + std::to_string(1 + r / 3 % 80) + "H";
        if (r % 101 == 0)
            art += "\x1b[K";
        // Half a character now and then: the colour changes between its bytes.
        const char* piece = pieces[r / 64 % 16];
        if (r % 13 == 0 && !utf8) {
            art += piece[0];
            art += "\x1b[1;33m";
            art += piece[1];
        } else {
            art += piece;
        }
        column += 2;
        if (column >= 80) {
            art += "\r\n";
            column = 0;
        }
    }
    art.resize(bytes);
    return art;
}

void registeransi(const std::function<benchmark::internal::Benchmark*(benchmark::internal::Benchmark*)>& configure)
{
    const auto art = std::make_shared<const std::string>(dense_art(art_mib << 20, Art::big5));
    configure(benchmark::RegisterBenchmark("ansi/screen", [art](benchmark::State& state) {
        for (auto _ : state) {
            ansi::Screen screen(80, 24, ansi::LineFeed::terminal);
            screen.feed(*art);
            benchmark::DoNotOptimize(screen.at(0, 0));
        }
        setitems(state, art_mib);
    }));
    const auto utf8_art = std::make_shared<const std::string>(dense_art(art_mib << 20, Art::utf8));
    configure(benchmark::RegisterBenchmark("ansi/screen-utf8", [utf8_art](benchmark::State& state) {
        for (auto _ : state) {
            ansi::Screen screen(80, 24, ansi::LineFeed::terminal);
            screen.set_utf8(true);
            screen.feed(*utf8_art);
            benchmark::DoNotOptimize(screen.at(0, 0));
        }
        setitems(state, art_mib);
    }));
    // The same art with ASCII pairs for its characters, through our engine
    // and through libvterm's parser, state and screen (UTF-8 off), with
    // what each does for a screen.
    const auto ascii_art = std::make_shared<const std::string>(dense_art(art_mib << 20, Art::ascii));
    configure(benchmark::RegisterBenchmark("ansi/screen-ascii", [ascii_art](benchmark::State& state) {
        for (auto _ : state) {
            ansi::Screen screen(80, 24, ansi::LineFeed::terminal);
            for (std::size_t at = 0; at < ascii_art->size(); at += feed_piece)
                screen.feed(std::string_view(*ascii_art).substr(at, feed_piece));
            benchmark::DoNotOptimize(screen.at(0, 0));
        }
        setitems(state, art_mib);
    }));
    configure(benchmark::RegisterBenchmark("ansi/libvterm-ascii", [ascii_art](benchmark::State& state) {
        for (auto _ : state) {
            if (!libvterm_feed(80, 24, *ascii_art)) {
                state.SkipWithError("libvterm cannot make a terminal");
                return;
            }
        }
        setitems(state, art_mib);
    }));
    configure(benchmark::RegisterBenchmark("ansi/paint", [art](benchmark::State& state) {
        ansi::Screen screen(80, 24, ansi::LineFeed::terminal);
        screen.feed(std::string_view(*art).substr(0, 64 << 10));
        const ansi::Look look;
        for (auto _ : state) {
            for (int r = 0; r < 24; ++r)
                ansi::paint_row(screen.row(r), r * 16, look);
            benchmark::ClobberMemory();
        }
        setitems(state, 1);
    }));
}

} // namespace bench
