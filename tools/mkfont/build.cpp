#include "tools/mkfont/build.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "tools/mkfont/boxdraw.hpp"
#include "tools/mkfont/charmap.hpp"
#include "tools/mkfont/face.hpp"
#include "tools/mkfont/placement.hpp"
#include "tools/mkfont/recordcodes.hpp"

namespace mkfont {
namespace {

// The eight files: name, set, double-byte or not, cell size, the columns
// a glyph may use (a 24-dot single-byte glyph keeps to the 12 columns that
// its advance covers, so that neighbours never overlap).
struct FileShape {
    const char* stem;
    int dots;
    bool wide;
    int width, height, usable;
};

constexpr std::array<FileShape, 8> shapes{{
    {"STDFONT", 24, true, 24, 24, 24},
    {"SPCFONT", 24, true, 24, 24, 24},
    {"SPCFSUPP", 24, true, 24, 24, 24},
    {"ASCFONT", 24, false, 16, 24, 12},
    {"STDFONT", 15, true, 16, 15, 16},
    {"SPCFONT", 15, true, 16, 15, 16},
    {"SPCFSUPP", 15, true, 16, 15, 16},
    {"ASCFONT", 15, false, 8, 15, 8},
}};

// The four ways of drawing glyphs, one face each.
enum Kind { wide24, wide15, narrow24, narrow15, kinds };

Kind kindof(const FileShape& s)
{
    if (s.wide)
        return s.dots == 24 ? wide24 : wide15;
    return s.dots == 24 ? narrow24 : narrow15;
}

bool isspace(char32_t c) { return c == 0x20 || c == 0xA0 || c == 0x3000; }

// A glyph to draw: the record it is for and its character.
struct Job {
    int file;
    int record;
    char32_t character;
};

class Glyphs {
public:
    Glyphs(const Sources& sources, const std::array<Drawing, kinds>& drawings) : sources_(sources), drawings_(drawings) {}

    // The face of a kind, opened and sized on first use.
    Face* face(Kind kind, std::string* error)
    {
        auto& f = faces_[kind];
        if (!f) {
            f = Face::open(kind == wide24 || kind == wide15 ? sources_.cjk : sources_.single, error);
            if (f && !f->use(drawings_[kind], error))
                f.reset();
        }
        return f.get();
    }

private:
    const Sources& sources_;
    const std::array<Drawing, kinds>& drawings_;
    std::array<std::unique_ptr<Face>, kinds> faces_;
};

// The character a record of a double-byte file stands for, and whether
// the font can draw it. The supplementary range takes HKSCS's character
// where the font has one; otherwise plain Big5's private-use code, which
// the Taiwanese fonts fill with the ETEN glyphs of that range. A
// full-width form that the font lacks is drawn from its ordinary form.
void choosewide(const WideWindow& w, std::uint16_t code, Decoder& big5, Decoder& hkscs, Face& cjk, Record* r)
{
    const std::string bytes{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    auto usable = [&](char32_t c) { return isboxchar(c) || isspace(c) || cjk.has(c); };
    std::optional<char32_t> c;
    if (w.file == WideFile::supp) {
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
        r->outcome = Outcome::nochar;
        return;
    }
    if (!usable(*c) && plainform(*c) && cjk.has(plainform(*c)))
        c = plainform(*c);
    r->character = *c;
    r->outcome = isboxchar(*c) ? Outcome::drawn : usable(*c) ? Outcome::glyph : Outcome::nofont;
}

void choosenarrow(std::uint8_t byte, Decoder& ibm437, Face& single, Record* r)
{
    const std::optional<char32_t> c = cp437char(byte, ibm437);
    r->code = byte;
    if (!c) {
        r->outcome = Outcome::nochar;
        return;
    }
    r->character = *c;
    r->outcome = isboxchar(*c) ? Outcome::drawn : isspace(*c) || single.has(*c) ? Outcome::glyph : Outcome::nofont;
}

} // namespace

std::optional<FontSet> buildfonts(const Sources& sources, const Progress& progress, std::string* error)
{
    Decoder big5("BIG5");
    Decoder hkscs("BIG5-HKSCS");
    Decoder ibm437("IBM437");
    for (const auto* d : {&big5, &hkscs, &ibm437})
        if (!d->ok()) {
            *error = "iconv lacks a converter this tool needs (BIG5, BIG5-HKSCS or IBM437)";
            return std::nullopt;
        }

    // The faces of this thread decide the drawing sizes and the characters.
    std::unique_ptr<Face> cjk = Face::open(sources.cjk, error);
    if (!cjk)
        return std::nullopt;
    std::unique_ptr<Face> single = Face::open(sources.single, error);
    if (!single)
        return std::nullopt;
    // The 15-dot single-byte cell comes from the 16-pixel strike, its
    // empty bottom row dropped (the 14-pixel one crowds accents and
    // descenders), else the 14-pixel one, else the outline.
    const int narrow15pixels = single->hasstrike(16) ? 16 : single->hasstrike(14) ? 14 : 15;
    const std::array<Drawing, kinds> drawings{{{24, false}, {15, true}, {24, true}, {narrow15pixels, true}}};
    std::array<int, kinds> ascenders{};
    for (Kind k : {wide24, wide15, narrow24, narrow15}) {
        Face& f = k == wide24 || k == wide15 ? *cjk : *single;
        if (!f.use(drawings[k], error))
            return std::nullopt;
        ascenders[k] = f.ascender();
    }

    FontSet set;
    std::vector<Job> jobs;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const FileShape& s = shapes[i];
        FontFile& file = set.files[i];
        file.name = std::string(s.stem) + "." + std::to_string(s.dots);
        file.dots = s.dots;
        file.wide = s.wide;
        if (s.wide) {
            const auto w = std::find_if(wide_windows.begin(), wide_windows.end(),
                                        [&](const WideWindow& x) { return std::string(x.stem) == s.stem; });
            const std::vector<std::uint16_t> codes = recordcodes(*w);
            file.records.resize(codes.size());
            for (std::size_t r = 0; r < codes.size(); ++r)
                choosewide(*w, codes[r], big5, hkscs, *cjk, &file.records[r]);
        } else {
            file.records.resize(256);
            for (int b = 0; b < 256; ++b)
                choosenarrow(static_cast<std::uint8_t>(b), ibm437, *single, &file.records[static_cast<std::size_t>(b)]);
        }
        for (std::size_t r = 0; r < file.records.size(); ++r) {
            Record& rec = file.records[r];
            rec.cell = Cell(s.width, s.height);
            if (rec.outcome == Outcome::glyph && !isspace(rec.character))
                jobs.push_back({static_cast<int>(i), static_cast<int>(r), rec.character});
        }
    }

    // Draw on every core; each thread has faces of its own, since a
    // FreeType face may not be shared between threads.
    std::vector<std::optional<Ink>> inks(jobs.size());
    std::atomic<std::size_t> next{0};
    std::atomic<int> done{0};
    std::atomic<bool> failed{false};
    std::mutex failure;
    std::string threaderror;
    auto work = [&] {
        Glyphs glyphs(sources, drawings);
        constexpr std::size_t chunk = 64;
        for (std::size_t start; (start = next.fetch_add(chunk)) < jobs.size();) {
            const std::size_t end = std::min(start + chunk, jobs.size());
            for (std::size_t j = start; j < end; ++j) {
                std::string e;
                Face* f = glyphs.face(kindof(shapes[static_cast<std::size_t>(jobs[j].file)]), &e);
                if (!f) {
                    const std::lock_guard<std::mutex> lock(failure);
                    threaderror = e;
                    failed = true;
                    next = jobs.size();
                    return;
                }
                inks[j] = f->draw(jobs[j].character);
            }
            done += static_cast<int>(end - start);
        }
    };
    const unsigned cores = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (unsigned t = 1; t < cores; ++t)
        threads.emplace_back(work);
    std::thread last(work);
    const int total = static_cast<int>(jobs.size());
    while (done < total && !failed) {
        if (progress)
            progress(done, total);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    last.join();
    for (std::thread& t : threads)
        t.join();
    if (!threaderror.empty()) {
        *error = threaderror;
        return std::nullopt;
    }
    if (progress)
        progress(total, total);

    // One baseline for each set's double-byte glyphs, from its standard characters.
    std::vector<const Ink*> standard24, standard15;
    for (std::size_t j = 0; j < jobs.size(); ++j)
        if (inks[j] && (jobs[j].file == 0 || jobs[j].file == 4))
            (jobs[j].file == 0 ? standard24 : standard15).push_back(&*inks[j]);
    set.baseline24 = choosebaseline(standard24, 24);
    set.baseline15 = choosebaseline(standard15, 15);

    for (std::size_t j = 0; j < jobs.size(); ++j) {
        const FileShape& s = shapes[static_cast<std::size_t>(jobs[j].file)];
        Record& rec = set.files[static_cast<std::size_t>(jobs[j].file)].records[static_cast<std::size_t>(jobs[j].record)];
        if (!inks[j]) {
            rec.outcome = Outcome::nofont;
            continue;
        }
        const Ink& ink = *inks[j];
        Pen pen;
        if (s.wide) {
            pen.x = (s.width - ink.advance) / 2;
            pen.baseline = s.dots == 24 ? set.baseline24 : set.baseline15;
        } else {
            pen.baseline = ascenders[kindof(s)];
        }
        rec.cut = place(ink, pen, s.usable, rec.cell);
        rec.outline = ink.outline;
    }
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        FontFile& file = set.files[i];
        for (Record& rec : file.records) {
            if (rec.outcome == Outcome::drawn)
                drawbox(rec.character, shapes[i].usable, rec.cell);
            const std::vector<std::uint8_t> bytes = packrecord(rec.cell);
            file.bytes.insert(file.bytes.end(), bytes.begin(), bytes.end());
        }
    }
    return set;
}

} // namespace mkfont
