#include "ansi/characters.hpp"

#include <iconv.h>
#include <locale.h>
#include <wchar.h>

#include <algorithm>
#include <array>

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

// glibc's converter from UTF-32 to Big5, one a thread, as iconv
// descriptors are not to be shared.
class Big5Converter {
public:
    Big5Converter() : cd_(iconv_open("BIG5", "UTF-32LE")) {}
    ~Big5Converter()
    {
        if (cd_ != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd_);
    }
    Big5Converter(const Big5Converter&) = delete;
    Big5Converter& operator=(const Big5Converter&) = delete;

    std::uint16_t code(char32_t c)
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            return 0;
        char in[4];
        for (int i = 0; i < 4; ++i)
            in[i] = static_cast<char>(static_cast<std::uint32_t>(c) >> (8 * i) & 0xFF);
        char out[8];
        char* from = in;
        char* to = out;
        std::size_t left = sizeof in;
        std::size_t room = sizeof out;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd_, &from, &left, &to, &room) == static_cast<std::size_t>(-1) || to - out != 2)
            return 0;
        return static_cast<std::uint16_t>(static_cast<unsigned char>(out[0]) << 8 | static_cast<unsigned char>(out[1]));
    }

private:
    iconv_t cd_;
};

// Code page 437's characters beyond ASCII, sorted, with their bytes.
struct Cp437Entry {
    char32_t c;
    std::uint8_t byte;
};
const std::array<Cp437Entry, 256 - 95 - 1>& cp437_entries()
{
    static const auto entries = [] {
        std::array<Cp437Entry, 256 - 95 - 1> e{};
        std::size_t n = 0;
        for (int b = 1; b < 256; ++b)
            if (b < 0x20 || b > 0x7E)
                e[n++] = {platform::cp437[static_cast<std::size_t>(b)], static_cast<std::uint8_t>(b)};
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
    const locale_t before = uselocale(utf8);
    const int width = wcwidth(static_cast<wchar_t>(c));
    uselocale(before);
    return width;
}

std::uint16_t big5_form(char32_t c)
{
    thread_local Big5Converter converter;
    return converter.code(c);
}

std::uint8_t cp437_form(char32_t c)
{
    if (c >= 0x20 && c <= 0x7E)
        return static_cast<std::uint8_t>(c);
    const auto& entries = cp437_entries();
    const auto found = std::lower_bound(entries.begin(), entries.end(), c,
                                        [](const Cp437Entry& e, char32_t key) { return e.c < key; });
    return found != entries.end() && found->c == c ? found->byte : 0;
}

Drawing Drawings::of(char32_t c)
{
    if (c >= 0x20 && c <= 0x7E)
        return {1, static_cast<std::uint8_t>(c), 0};
    if (const auto known = known_.find(c); known != known_.end())
        return known->second;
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
