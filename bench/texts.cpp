/*
 * Builds the texts that the benchmarks draw, each as writer calls and as the glyphs those calls
 * should put on the screen, so that the two lists describe the same picture. Characters are picked
 * by font index, turned back into Big5 pairs through a reverse table of big5index, and decoded to
 * Unicode with iconv. Sampling, shuffling and strides are fixed, so a text comes out the same on
 * each run.
 */
#include "bench/texts.hpp"

#include <algorithm>
#include <array>
#include <iconv.h>
#include <optional>
#include <random>

#include "font/big5index.hpp"
#include "tools/mkfont/charmap.hpp"

namespace bench {

namespace {

// The index window of STDFONT, 13094 codes; big5index gives a pair for each index in it, so
// lookups between these bounds find a real pair.
constexpr std::uint16_t stdfont_first = 0x8800;
constexpr std::uint16_t stdfont_last = 0xBB25;

// The Big5 pair of every font index, found by asking big5index about every
// pair once.
struct Pair {
    std::uint8_t lead = 0, trail = 0;
};
const std::vector<Pair>& pairsbyindex()
{
    // Built on the first call and kept. Indices that no pair has stay {0, 0}.
    static const std::vector<Pair> pairs = [] {
        std::vector<Pair> p(0x10000);
        for (int lead = 0; lead < 256; ++lead)
            for (int trail = 0; trail < 256; ++trail) {
                const auto l = static_cast<std::uint8_t>(lead);
                const auto t = static_cast<std::uint8_t>(trail);
                // Index 0 means no double-byte character, so such pairs are left out.
                if (const std::uint16_t index = big5index(l, t); index != 0)
                    p[index] = {l, t};
            }
        return p;
    }();
    return pairs;
}

std::optional<char32_t> decodepair(mkfont::Decoder& big5, std::uint8_t lead, std::uint8_t trail)
{
    return big5.decode(std::string{static_cast<char>(lead), static_cast<char>(trail)});
}

// The demo's strings, as its screens draw them.
// "TOVA 中文點陣字型顯示─範例測試！" in Big5.
const char big5sample[] = "TOVA \xA4\xA4\xA4\xE5\xC2\x49\xB0\x7D\xA6\x72\xAB\xAC\xC5\xE3\xA5\xDC"
                          "\xA2\x77\xBD\x64\xA8\xD2\xB4\xFA\xB8\xD5\xA1\x49";
const char englishsample[] = "Institute of Varnholm at Elsbury-Quintvale";

// The glyphs one mixed-writer call draws, advancing as the writer does:
// a single-byte glyph one cell, a double-byte one two.
void addglyphs(const Line& line, int dots, mkfont::Decoder& big5, std::vector<Glyph>& glyphs)
{
    // Half the width of a double-byte glyph plus the gap, so a double-byte glyph takes the gap
    // twice. With 24 dots and gap 1 a cell is 13: after "TOVA " the next glyph stands at 65 and
    // the one after it at 91.
    const int cell = (dots == 24 ? 12 : 8) + line.gap;
    int x = line.x;
    for (std::size_t i = 0; i < line.bytes.size();) {
        const auto lead = static_cast<std::uint8_t>(line.bytes[i]);
        // A last byte gets trail 0, which big5index accepts for no lead, so it is drawn as a
        // single byte.
        const auto trail = static_cast<std::uint8_t>(i + 1 < line.bytes.size() ? line.bytes[i + 1] : 0);
        const std::uint16_t index = big5index(lead, trail);
        if (index != 0) {
            const std::optional<char32_t> c = decodepair(big5, lead, trail);
            // The question mark stands in only for the Unicode character; the font index stays
            // that of the pair.
            glyphs.push_back({true, index, c.value_or(U'?'), x, line.y, line.colour});
            x += 2 * cell;
            i += 2;
        } else {
            glyphs.push_back({false, lead, lead, x, line.y, line.colour});
            x += cell;
            i += 1;
        }
    }
}

} // namespace

std::vector<Code> stdfontcodes(int count)
{
    mkfont::Decoder big5("BIG5");
    std::vector<Code> codes;
    if (!big5.ok())
        return codes;
    const int span = stdfont_last - stdfont_first + 1;
    int next = stdfont_first;
    for (int i = 0; i < count; ++i) {
        // The even spacing sets the target, and next keeps it above the code taken before, so no
        // code comes twice. For 520 codes, i = 1 gives 13094 / 520 = 25, index 0x8819. A code that
        // does not convert gives way to the next that does; near the end of the range the result
        // can be shorter than count.
        int index = std::max(next, stdfont_first + static_cast<int>(static_cast<long>(i) * span / count));
        for (; index <= stdfont_last; ++index) {
            const Pair p = pairsbyindex()[static_cast<std::size_t>(index)];
            const std::optional<char32_t> c = decodepair(big5, p.lead, p.trail);
            if (c) {
                codes.push_back({static_cast<std::uint16_t>(index), p.lead, p.trail, *c});
                break;
            }
        }
        next = index + 1;
    }
    return codes;
}

Text screentext(int dots, bool shuffled)
{
    const int perline = dots == 24 ? 26 : 40;
    const int lines = dots == 24 ? 20 : 30;
    const int pitch = dots == 24 ? 24 : 16;
    std::vector<Code> codes = stdfontcodes(perline * lines);
    if (shuffled)
        std::shuffle(codes.begin(), codes.end(), std::mt19937(15));

    mkfont::Decoder big5("BIG5");
    Text text{shuffled ? "shuffled" : "order", dots, {}, {}};
    for (std::size_t first = 0; first < codes.size(); first += static_cast<std::size_t>(perline)) {
        // y follows from the lines already stored, so line n stands at n * pitch.
        Line line{{}, 0, static_cast<std::int16_t>(pitch * static_cast<int>(text.lines.size())), 0, 15};
        for (std::size_t i = first; i < std::min(codes.size(), first + static_cast<std::size_t>(perline)); ++i) {
            line.bytes += static_cast<char>(codes[i].lead);
            line.bytes += static_cast<char>(codes[i].trail);
        }
        addglyphs(line, dots, big5, text.glyphs);
        text.lines.push_back(line);
    }
    return text;
}

Text singletext(int dots)
{
    // 53 cells of 12 pixels make 636, and 80 cells of 8 make 640.
    const int perline = dots == 24 ? 53 : 80;
    const int lines = dots == 24 ? 20 : 30;
    const int pitch = dots == 24 ? 24 : 16;
    mkfont::Decoder big5("BIG5");
    Text text{"single", dots, {}, {}};
    int next = 0;
    for (int l = 0; l < lines; ++l) {
        Line line{{}, 0, static_cast<std::int16_t>(pitch * l), 0, static_cast<std::uint8_t>(1 + l % 15)};
        // 37 and 94 share no factor, so all 94 characters come up before one repeats: 0x21, 0x46,
        // 0x6B, then 111 % 94 = 17 gives 0x32. The count runs on from line to line.
        for (int i = 0; i < perline; ++i, next = (next + 37) % 94)
            line.bytes += static_cast<char>(0x21 + next);
        addglyphs(line, dots, big5, text.glyphs);
        text.lines.push_back(line);
    }
    return text;
}

Text demotext(int dots)
{
    mkfont::Decoder big5("BIG5");
    Text text{"demo", dots, {}, {}};
    // Each sample with its gap, as in the demo's screen table. Both use the same 16 positions, so
    // their glyphs overlap.
    const std::array<std::pair<const char*, std::int16_t>, 2> samples{{{big5sample, 1}, {englishsample, 0}}};
    for (const auto& [sample, gap] : samples)
        for (int i = 0; i < 16; ++i) {
            const Line line{sample, static_cast<std::int16_t>(8 * i), static_cast<std::int16_t>(16 * i), gap,
                            static_cast<std::uint8_t>(i)};
            addglyphs(line, dots, big5, text.glyphs);
            text.lines.push_back(line);
        }
    return text;
}

std::string utf8text(std::size_t bytes, int* screens)
{
    const std::vector<Code> codes = stdfontcodes(26 * 20);
    std::string big5;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        big5 += static_cast<char>(codes[i].lead);
        big5 += static_cast<char>(codes[i].trail);
        if (i % 26 == 25)
            big5 += '\n';
    }
    // Twice the Big5 size is enough: a two-byte character becomes at most four bytes of UTF-8, and
    // a newline stays one.
    std::string screen(big5.size() * 2, '\0');
    iconv_t cd = iconv_open("UTF-8", "BIG5");
    *screens = 0;
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    char* in = big5.data();
    std::size_t inleft = big5.size();
    char* out = screen.data();
    std::size_t outleft = screen.size();
    const std::size_t done = iconv(cd, &in, &inleft, &out, &outleft);
    iconv_close(cd);
    if (done == static_cast<std::size_t>(-1))
        return {};
    // Cuts off the part of the buffer that iconv left unused.
    screen.resize(screen.size() - outleft);

    std::string text;
    *screens = 0;
    // Adds whole screens only; when bytes is less than one screen the text is empty and the count
    // 0.
    for (; text.size() + screen.size() <= bytes; ++*screens)
        text += screen;
    return text;
}

} // namespace bench
