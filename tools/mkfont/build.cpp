#include "tools/mkfont/build.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "font/fontlayout.hpp"
#include "font/recordcodes.hpp"
#include "font/uaofont.hpp"
#include "text/big5uao.hpp"
#include "text/cp437.hpp"

#include "tools/mkfont/boxdraw.hpp"
#include "tools/mkfont/charmap.hpp"
#include "tools/mkfont/face.hpp"
#include "tools/mkfont/placement.hpp"

namespace mkfont {
namespace {

// What drawing needs to know of a file: the eight in fontlayout's order
// are files 0-7, the two of our own in uaofontlayout's 8 and 9.
struct Shape {
    int dots;
    int width, height;
    bool wide;
    int records;
    int recordbytes;
};
constexpr std::size_t files_in_all = fontlayout.size() + uaofontlayout.size();

Shape shape_of(std::size_t file)
{
    if (file < fontlayout.size()) {
        const FontFileLayout& f = fontlayout[file];
        return {f.dots, f.width, f.height, f.doublebyte(), f.records, f.recordbytes};
    }
    const FontFileLayout& u = uaofontlayout[file - fontlayout.size()];
    return {u.dots, u.width, u.height, true, u.records, u.recordbytes};
}

FontFile& file_of(FontSet* set, std::size_t file)
{
    return file < fontlayout.size() ? set->files[file] : set->uao[file - fontlayout.size()];
}

// The columns a glyph may use: a 24-dot single-byte glyph keeps to the 12
// columns that its advance covers, so that neighbours never overlap.
int usable_columns(const Shape& f) { return !f.wide && f.dots == 24 ? 12 : f.width; }

// The four ways of drawing glyphs, one face of each font each.
enum Kind { wide24, wide15, narrow24, narrow15, kinds };

Kind kind_of(const Shape& f)
{
    if (f.wide)
        return f.dots == 24 ? wide24 : wide15;
    return f.dots == 24 ? narrow24 : narrow15;
}

// The fonts a double-byte glyph may come from: the double-byte one and
// the fallbacks after it.
constexpr std::size_t most_sources = 4;

bool isspace(char32_t c) { return c == 0x20 || c == 0xA0 || c == 0x3000; }

// A glyph to draw: the record it is for, its character and its font.
struct Job {
    std::size_t file; // 0-7 in fontlayout's order, 8-9 in uaofontlayout's
    std::size_t record;
    char32_t character;
    int source = 0; // Record::source
};

// The faces of one drawing thread, one for each kind, opened and sized on
// first use: a FreeType face may not be shared between threads.
class FaceCache {
public:
    FaceCache(const Sources& sources, const std::array<Drawing, kinds>& drawings)
        : sources_(sources), drawings_(drawings)
    {
    }

    // The face of a kind from a source (Record::source); nullptr (and
    // *error set) when it cannot be had.
    Face* face(Kind kind, int source, std::string* error)
    {
        auto& f = faces_[kind][static_cast<std::size_t>(source)];
        if (!f) {
            const FontLocation& where = source > 0 ? sources_.fallback[static_cast<std::size_t>(source - 1)]
                                        : kind == wide24 || kind == wide15 ? sources_.cjk
                                                                           : sources_.single;
            f = Face::open(where, error);
            if (f && !f->use(drawings_[kind], error))
                f.reset();
        }
        return f.get();
    }

private:
    const Sources& sources_;
    const std::array<Drawing, kinds>& drawings_;
    std::array<std::array<std::unique_ptr<Face>, most_sources>, kinds> faces_;
};

// The character a record of a double-byte file stands for, and whether
// the font can draw it. The supplementary range takes HKSCS's character
// where the font has one; otherwise plain Big5's private-use code, which
// the Taiwanese fonts fill with the ETEN glyphs of that range. A
// full-width form that the font lacks is drawn from its ordinary form.
void choose_wide(const FontFileLayout& file, std::uint16_t code, Decoder& big5, Decoder& hkscs, Face& cjk, Record* r)
{
    const std::string bytes{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    auto usable = [&](char32_t c) { return is_box_char(c) || isspace(c) || cjk.has(c); };
    std::optional<char32_t> c;
    if (file.kind == FontKind::supplementary) {
        c = hkscs.decode(bytes);
        if (!c || !usable(*c)) {
            const std::optional<char32_t> pua = big5.decode(bytes);
            if (pua)
                c = pua;
        }
    } else {
        c = big5.decode(bytes);
    }
    r->code = code;
    if (!c) {
        r->outcome = Outcome::no_char;
        return;
    }
    if (!usable(*c) && plain_form(*c) && cjk.has(plain_form(*c)))
        c = plain_form(*c);
    r->character = *c;
    r->outcome = is_box_char(*c) ? Outcome::drawn : usable(*c) ? Outcome::glyph : Outcome::no_font;
}

// The character of a code that the eight files lack, from the Big5-UAO
// tables, and the first of the fonts that has a glyph for it. A character
// in the Private Use Area is the tables' own: no font's glyph there is it.
void choose_uao(std::uint16_t code, const std::vector<Face*>& fonts, Record* r)
{
    const char32_t c = platform::uao_decode(code);
    r->code = code;
    r->character = c;
    if (c == 0) {
        r->outcome = Outcome::no_char;
        return;
    }
    if (platform::private_use(c)) {
        r->outcome = Outcome::private_use;
        return;
    }
    if (is_box_char(c)) {
        r->outcome = Outcome::drawn;
        return;
    }
    r->outcome = Outcome::no_font;
    for (std::size_t s = 0; s < fonts.size(); ++s)
        if (fonts[s]->has(c)) {
            r->outcome = Outcome::glyph;
            r->source = static_cast<int>(s);
            return;
        }
}

void choose_narrow(std::uint8_t byte, Face& single, Record* r)
{
    const char32_t c = platform::cp437[byte];
    r->code = byte;
    if (c == 0) {
        r->outcome = Outcome::no_char;
        return;
    }
    r->character = c;
    r->outcome = is_box_char(c) ? Outcome::drawn : isspace(c) || single.has(c) ? Outcome::glyph : Outcome::no_font;
}


// How each kind of glyph is drawn, and where its font puts the baseline.
struct Drawings {
    std::array<Drawing, kinds> drawing;
    std::array<int, kinds> ascender;
};

// Decided on the calling thread's faces. The 15-dot single-byte cell comes
// from the 16-pixel strike, its empty bottom row dropped (the 14-pixel one
// crowds accents and descenders), else the 14-pixel one, else the outline.
std::optional<Drawings> choose_drawings(Face& cjk, Face& single, std::string* error)
{
    const int narrow15_pixels = single.has_strike(16) ? 16 : single.has_strike(14) ? 14 : 15;
    Drawings d{{{{24, false}, {15, true}, {24, true}, {narrow15_pixels, true}}}, {}};
    for (Kind k : {wide24, wide15, narrow24, narrow15}) {
        Face& f = k == wide24 || k == wide15 ? cjk : single;
        if (!f.use(d.drawing[k], error))
            return std::nullopt;
        d.ascender[k] = f.ascender();
    }
    return d;
}

struct Decoders {
    Decoder big5{"BIG5"};
    Decoder hkscs{"BIG5-HKSCS"};
};

// Step 1: every record's code, character and outcome, each cell blank;
// returns the glyphs that the fonts are to draw. fonts: cjk and the
// fallbacks, in turn.
std::vector<Job> assign_records(Decoders& decoders, Face& cjk, Face& single, const std::vector<Face*>& fonts,
                                FontSet* set)
{
    std::vector<Job> jobs;
    for (std::size_t u = 0; u < uaofontlayout.size(); ++u) {
        const FontFileLayout& layout = uaofontlayout[u];
        FontFile& file = set->uao[u];
        file.name = layout.name;
        file.dots = layout.dots;
        file.wide = true;
        file.records.resize(static_cast<std::size_t>(layout.records));
        for (std::size_t r = 0; r < file.records.size(); ++r) {
            Record& rec = file.records[r];
            choose_uao(uaorecordcode(static_cast<int>(r)), fonts, &rec);
            rec.cell = Cell(layout.width, layout.height);
            if (rec.outcome == Outcome::glyph)
                jobs.push_back({fontlayout.size() + u, r, rec.character, rec.source});
        }
    }
    for (std::size_t i = 0; i < fontlayout.size(); ++i) {
        const FontFileLayout& layout = fontlayout[i];
        FontFile& file = set->files[i];
        file.name = layout.name;
        file.dots = layout.dots;
        file.wide = layout.doublebyte();
        file.records.resize(static_cast<std::size_t>(layout.records));
        if (layout.doublebyte()) {
            const std::vector<std::uint16_t> codes = recordcodes(layout);
            for (std::size_t r = 0; r < codes.size(); ++r)
                choose_wide(layout, codes[r], decoders.big5, decoders.hkscs, cjk, &file.records[r]);
        } else {
            for (std::size_t b = 0; b < file.records.size(); ++b)
                choose_narrow(static_cast<std::uint8_t>(b), single, &file.records[b]);
        }
        for (std::size_t r = 0; r < file.records.size(); ++r) {
            Record& rec = file.records[r];
            rec.cell = Cell(layout.width, layout.height);
            if (rec.outcome == Outcome::glyph && !isspace(rec.character))
                jobs.push_back({i, r, rec.character});
        }
    }
    return jobs;
}

// Step 2: draws the jobs' glyphs on up to 8 threads (more gain little and
// each holds faces of its own), reporting progress from the calling
// thread; the result does not depend on the number of threads. A glyph the
// font fails to draw is nullopt; a face that cannot be opened fails all.
std::optional<std::vector<std::optional<Ink>>> draw_in_parallel(const std::vector<Job>& jobs, const Sources& sources,
                                                               const std::array<Drawing, kinds>& drawings,
                                                               const Progress& progress, std::string* error)
{
    std::vector<std::optional<Ink>> inks(jobs.size());
    std::atomic<std::size_t> next{0};
    std::atomic<int> done{0};
    std::atomic<bool> failed{false};
    std::mutex failure;
    std::string thread_error;
    std::atomic<bool> out_of_memory{false};
    auto draw_some = [&] {
        FaceCache faces(sources, drawings);
        constexpr std::size_t chunk = 64;
        for (std::size_t start; (start = next.fetch_add(chunk)) < jobs.size();) {
            const std::size_t end = std::min(start + chunk, jobs.size());
            for (std::size_t j = start; j < end; ++j) {
                std::string e;
                Face* f = faces.face(kind_of(shape_of(jobs[j].file)), jobs[j].source, &e);
                if (!f) {
                    const std::lock_guard<std::mutex> lock(failure);
                    thread_error = e;
                    failed = true;
                    next = jobs.size();
                    return;
                }
                inks[j] = f->draw(jobs[j].character);
            }
            done += static_cast<int>(end - start);
        }
    };
    // Memory that runs out on a drawing thread ends the drawing, and is
    // the caller's failure once every thread is back.
    auto work = [&] {
        try {
            draw_some();
        } catch (const std::bad_alloc&) {
            out_of_memory = true;
            failed = true;
            next = jobs.size();
        }
    };
    // A machine short of threads (or of address space for their stacks)
    // draws on those that start; with none, on the calling thread.
    const unsigned thread_count = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    threads.reserve(thread_count);
    for (unsigned t = 0; t < thread_count; ++t) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    const int total = static_cast<int>(jobs.size());
    if (threads.empty())
        work();
    while (done < total && !failed) {
        if (progress)
            progress(done, total);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    for (std::thread& t : threads)
        t.join();
    if (out_of_memory)
        throw std::bad_alloc();
    if (!thread_error.empty()) {
        *error = thread_error;
        return std::nullopt;
    }
    if (progress)
        progress(total, total);
    return inks;
}

// Step 3: one baseline for each set's double-byte glyphs, from its
// standard characters, then every glyph put into its cell.
void place_glyphs(const std::vector<Job>& jobs, const std::vector<std::optional<Ink>>& inks,
           const std::array<int, kinds>& ascenders, FontSet* set)
{
    constexpr std::size_t standard24 = fontslot(24, FontKind::standard);
    constexpr std::size_t standard15 = fontslot(15, FontKind::standard);
    std::vector<const Ink*> inks24, inks15;
    for (std::size_t j = 0; j < jobs.size(); ++j)
        if (inks[j] && (jobs[j].file == standard24 || jobs[j].file == standard15))
            (jobs[j].file == standard24 ? inks24 : inks15).push_back(&*inks[j]);
    set->baseline24 = choose_baseline(inks24, 24);
    set->baseline15 = choose_baseline(inks15, 15);

    for (std::size_t j = 0; j < jobs.size(); ++j) {
        const Shape layout = shape_of(jobs[j].file);
        Record& rec = file_of(set, jobs[j].file).records[jobs[j].record];
        if (!inks[j]) {
            rec.outcome = Outcome::no_font;
            continue;
        }
        const Ink& ink = *inks[j];
        Pen pen;
        if (layout.wide) {
            pen.x = (layout.width - ink.advance) / 2;
            pen.baseline = layout.dots == 24 ? set->baseline24 : set->baseline15;
        } else {
            pen.baseline = ascenders[kind_of(layout)];
        }
        rec.cut = place(ink, pen, usable_columns(layout), rec.cell);
        rec.outline = ink.outline;
    }
}

// Step 4: the box-drawing characters drawn, every cell packed into its
// file's bytes.
void pack_files(FontSet* set)
{
    for (std::size_t i = 0; i < files_in_all; ++i) {
        FontFile& file = file_of(set, i);
        const Shape shape = shape_of(i);
        file.bytes.reserve(static_cast<std::size_t>(shape.records * shape.recordbytes));
        for (Record& rec : file.records) {
            if (rec.outcome == Outcome::drawn)
                draw_box(rec.character, usable_columns(shape), rec.cell);
            const std::vector<std::uint8_t> bytes = pack_record(rec.cell);
            file.bytes.insert(file.bytes.end(), bytes.begin(), bytes.end());
        }
    }
}

} // namespace

std::optional<FontSet> build_fonts(const Sources& sources, const Progress& progress, std::string* error)
{
    Decoders decoders;
    for (const auto* d : {&decoders.big5, &decoders.hkscs})
        if (!d->ok()) {
            *error = "iconv lacks a converter this tool needs (BIG5 or BIG5-HKSCS)";
            return std::nullopt;
        }
    // The faces of this thread decide the drawing sizes and the characters.
    std::unique_ptr<Face> cjk = Face::open(sources.cjk, error);
    if (!cjk)
        return std::nullopt;
    std::unique_ptr<Face> single = Face::open(sources.single, error);
    if (!single)
        return std::nullopt;
    std::vector<std::unique_ptr<Face>> fallbacks;
    std::vector<Face*> fonts{cjk.get()};
    if (sources.fallback.size() + 1 > most_sources) {
        *error = "too many fallback fonts";
        return std::nullopt;
    }
    for (const FontLocation& where : sources.fallback) {
        fallbacks.push_back(Face::open(where, error));
        if (!fallbacks.back())
            return std::nullopt;
        fonts.push_back(fallbacks.back().get());
    }
    const std::optional<Drawings> drawings = choose_drawings(*cjk, *single, error);
    if (!drawings)
        return std::nullopt;

    FontSet set;
    const std::vector<Job> jobs = assign_records(decoders, *cjk, *single, fonts, &set);
    const auto inks = draw_in_parallel(jobs, sources, drawings->drawing, progress, error);
    if (!inks)
        return std::nullopt;
    place_glyphs(jobs, *inks, drawings->ascender, &set);
    pack_files(&set);
    return set;
}

} // namespace mkfont
