/*
 * Works out the cells and glyph code that a character takes on a UTF-8 screen, and turns a row of
 * such cells back into UTF-8 text. Drawings::of gets the cell count from program_width, then a
 * glyph from cp437_form or big5_form, and keeps the answer in its table. copied_text reads the
 * stored Characters, using the cell flags only to tell which halves still pair. The locale and the
 * sorted code page table are function statics, built on first use and shared by later calls.
 */
#include "ansi/characters.hpp"

#include <locale.h>
#include <wchar.h>

#include <algorithm>
#include <array>

#include "text/big5uao.hpp"
#include "text/cp437.hpp"
#include "text/utf8.hpp"

namespace ansi {

namespace {

// C.UTF-8 for the whole process, made once; (locale_t)0 where the C library
// has none.
locale_t c_utf8()
{
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

// Code page 437's characters beyond ASCII, sorted, with their bytes.
struct Cp437Entry {
    char32_t c;
    std::uint8_t byte;
};
// Bytes 0x01-0x1F and 0x7F-0xFF make 31 + 129 = 160 entries. Byte 0 is left out, so cp437_form can
// return 0 for no match.
const std::array<Cp437Entry, 256 - 95 - 1>& cp437_entries()
{
    static const auto entries = [] {
        std::array<Cp437Entry, 256 - 95 - 1> e{};
        std::size_t n = 0;
        for (int b = 1; b < 256; ++b)
            if (b < 0x20 || b > 0x7E)
                e[n++] = {platform::cp437[static_cast<std::size_t>(b)], static_cast<std::uint8_t>(b)};
        // cp437_form's binary search depends on this order.
        std::sort(e.begin(), e.end(), [](const Cp437Entry& a, const Cp437Entry& b) { return a.c < b.c; });
        return e;
    }();
    return entries;
}

} // namespace

int program_width(char32_t c)
{
    const locale_t utf8 = c_utf8();
    if (utf8 == static_cast<locale_t>(nullptr))
        return 1;
    // uselocale affects the calling thread alone; the locale it returns must be put back before
    // leaving.
    const locale_t before = uselocale(utf8);
    const int width = wcwidth(static_cast<wchar_t>(c));
    uselocale(before);
    return width;
}

std::uint16_t big5_form(char32_t c) { return platform::uao_encode(c); }

std::uint8_t cp437_form(char32_t c)
{
    if (c >= 0x20 && c <= 0x7E)
        return static_cast<std::uint8_t>(c);
    const auto& entries = cp437_entries();
    const auto found = std::lower_bound(entries.begin(), entries.end(), c,
                                        [](const Cp437Entry& e, char32_t key) { return e.c < key; });
    // lower_bound stops at the first entry not below c, which may be a different character.
    return found != entries.end() && found->c == c ? found->byte : 0;
}

Drawing Drawings::of(char32_t c)
{
    if (c >= 0x20 && c <= 0x7E)
        return {1, static_cast<std::uint8_t>(c), 0};
    if (const auto known = known_.find(c); known != known_.end())
        return known->second;
    // A width of -1 matches no branch below and keeps the defaults: one cell, '?', no Big5 glyph.
    Drawing d;
    const int width = program_width(c);
    if (width == 0) {
        d.cells = 0;
    } else if (width == 2) {
        d.cells = 2;
        d.big5 = big5_form(c);
    } else if (width == 1) {
        d.byte = cp437_form(c);
        if (d.byte == 0) {
            d.byte = '?';
            d.big5 = big5_form(c);
        }
    }
    // Beyond a screen's worth of kinds the table stops growing: a flood of
    // distinct characters costs look-ups, never memory.
    if (known_.size() < 65536)
        known_.emplace(c, d);
    return d;
}

std::string copied_text(std::span<const Cell> row, std::span<const Character> characters, int first, int last)
{
    std::string text;
    const int size = static_cast<int>(std::min(row.size(), characters.size()));
    first = std::max(first, 0);
    last = std::min(last, size - 1);
    const auto copy = [&](const Character& ch) {
        platform::append_utf8(ch.code == 0 ? U' ' : ch.code, &text);
        for (std::size_t m = 0; m < ch.mark_count; ++m)
            platform::append_utf8(ch.marks[m], &text);
    };
    for (int c = first; c <= last; ++c) {
        const auto at = static_cast<std::size_t>(c);
        const std::uint8_t flags = row[at].flags;
        // With a character in columns 4 and 5, copying 4-5 writes it at 4 and skips 5; copying 5-7
        // writes it at 5 from characters[4]. In column 0, pairs_at gets -1 and returns false, so
        // characters[at - 1] is not read.
        if (flags & cellflag::right_half) {
            // The character is copied from its left half, or from here when
            // the copy begins here.
            if (!pairs_at(row, c - 1))
                text.push_back(' ');
            else if (c == first)
                copy(characters[at - 1]);
            continue;
        }
        if ((flags & cellflag::left_half) && !pairs_at(row, c)) {
            text.push_back(' ');
            continue;
        }
        copy(characters[at]);
    }
    return text;
}

} // namespace ansi
