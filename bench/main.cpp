// big5vga's benchmarks in one program, printing one table: the writers per
// glyph beside the same glyphs pasted from memory (the limit) and beside
// FreeType drawing them; the parts of the glyph path; the whole programs.
//
//   big5vga-bench [--quick] [--drive-c DIR] [Google Benchmark options]
//
// DIR is drive C: of the font files (DIR/et3/STDFONT.24 ...). --quick runs
// every benchmark once, on a smaller text for big5vga-type: to see that
// they all work, not to time anything. Exit status 1 when any failed.

#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/ansi.hpp"
#include "bench/freetype.hpp"
#include "bench/paste.hpp"
#include "bench/programs.hpp"
#include "bench/pty.hpp"
#include "bench/table.hpp"
#include "bench/texts.hpp"
#include "font/big5index.hpp"
#include "font/fontfiles.hpp"
#include "font/fontlayout.hpp"
#include "font/glyphfetch.hpp"
#include "platform/screen/framebuffer.hpp"
#include "platform/screen/graphics.hpp"
#include "platform/window/windowpaint.hpp"
#include "render/strip.hpp"
#include "render/writers.hpp"
#include "tools/mkfont/fontlocate.hpp"

namespace {

using namespace bench;

// What a run is set to. The defaults make a timed run; parsesettings lowers typebytes and ptybytes
// for --quick and takes drivec from --drive-c, and main then makes drivec an absolute path.
// repetitions counts for the glyph and part benchmarks; whole programs have their own number in
// configure.
struct Settings {
    bool quick = false;
    std::string drivec = BIG5VGA_BENCH_DRIVE_C;
    int repetitions = 5;
    std::size_t typebytes = 1 << 20;
    std::size_t ptybytes = std::size_t{20} << 20;
};

// Quick runs do one iteration of everything; timed runs repeat each
// benchmark and the table takes the median.
benchmark::internal::Benchmark* configure(benchmark::internal::Benchmark* b, const Settings& s, bool program)
{
    // Wall time is what counts: a whole program works in a process of its own, whose CPU time this
    // thread's clock would not show.
    b->UseRealTime();
    // Iterations(1) fixes the count, so the library does not repeat the loop until a minimum time
    // has passed. This returns before the unit is chosen, so a quick run keeps the library's
    // default unit for programs too.
    if (s.quick)
        return b->Iterations(1)->Repetitions(1);
    if (program)
        b->Unit(benchmark::kMillisecond);
    return b->Repetitions(program ? 3 : s.repetitions);
}

// For what makes a run pointless from the start, before any benchmark is run. What concerns a
// single benchmark goes through SkipWithError instead, so that the others still run.
[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "big5vga-bench: %s\n", message.c_str());
    std::exit(1);
}

// ---- per glyph -------------------------------------------------------------

void drawwithwriters(benchmark::State& state, const Text& text)
{
    // The writer is chosen once, outside the timed loop: any size but 24 goes to the 15-dot
    // writer. A whole line goes to it in one call, while the figure is per glyph, so the cost of
    // starting a line is shared among the line's glyphs.
    const auto writer = text.dots == 24 ? writetext24 : writetext15;
    for (auto _ : state) {
        for (const Line& line : text.lines)
            writer(line.bytes.c_str(), line.x, line.y, line.gap, line.colour);
        // Makes the compiler take the pixels as read by someone, so that it cannot drop or put off
        // stores nothing here looks at. Once a pass is enough and costs the glyphs next to
        // nothing.
        benchmark::ClobberMemory();
    }
    setitems(state, text.glyphs.size());
}

// A glyph of the limit: its record in memory, row-major, as the font file
// holds it, and where it goes.
struct Pasted {
    // Not owned: it points into Records::store_ or FileRecords::files_, so that object must live,
    // unchanged, for as long as a benchmark may use the glyph. pitch is the bytes in a row.
    const std::uint8_t* record;
    int rows, pitch, x, y;
    std::uint8_t colour;
};

// The records of a text's glyphs, each fetched once by the system's own
// fetchers and turned back from strips into rows.
class Records {
public:
    // Needs the font set of the text's size open. A glyph that comes again in the text shares the
    // record fetched the first time, so glyphs_ has an entry for each glyph drawn and store_ one
    // for each different glyph.
    explicit Records(const Text& text)
    {
        for (const Glyph& g : text.glyphs) {
            const int rows = text.dots;
            const int pitch = g.wide ? (text.dots == 24 ? 3 : 2) : (text.dots == 24 ? 2 : 1);
            // The key holds wide as well as code because a single-byte character and a double-byte
            // index may be the same number. A record just made by the lookup is empty, which is
            // how a glyph not yet fetched is known.
            std::vector<std::uint8_t>& record = store_[{g.wide, g.code}];
            if (record.empty()) {
                // 72 bytes hold the largest glyph, three strips of 24 rows; the smaller ones use
                // the front of it.
                std::uint8_t strips[72] = {};
                if (g.wide)
                    (text.dots == 24 ? getwide24 : getwide15)(g.code, strips);
                else
                    (text.dots == 24 ? getnarrow24 : getnarrow15)(static_cast<std::uint8_t>(g.code), strips);
                // The fetchers give a strip of 8 columns from top to bottom, then the next strip;
                // a record has its rows one after another. For a wide 24-dot glyph, the middle
                // byte of row 2 (r = 2, k = 1) moves from strips[1 * 24 + 2] = strips[26] to
                // record[2 * 3 + 1] = record[7].
                record.resize(static_cast<std::size_t>(rows * pitch));
                for (int r = 0; r < rows; ++r)
                    for (int k = 0; k < pitch; ++k)
                        record[static_cast<std::size_t>(r * pitch + k)] = strips[k * rows + r];
            }
            // The pointer stays good while more glyphs are added: a std::map does not move its
            // elements when it grows, and a record is not resized once filled.
            glyphs_.push_back({record.data(), rows, pitch, g.x, g.y, g.colour});
        }
    }
    const std::vector<Pasted>& glyphs() const { return glyphs_; }

private:
    std::map<std::pair<bool, std::uint16_t>, std::vector<std::uint8_t>> store_;
    std::vector<Pasted> glyphs_;
};

// A glyph of the limit as the font files hold it: the eight files read
// whole into memory once, each glyph pointing at its record there.
class FileRecords {
public:
    // Empty when a file cannot be read; *error says which.
    FileRecords(const std::string& drivec, std::string* error)
    {
        for (std::size_t i = 0; i < fontlayout.size(); ++i) {
            const std::string path = drivec + "/et3/" + fontlayout[i].name;
            std::ifstream in(path, std::ios::binary);
            // The iterators read the stream's buffer directly and do not set the stream's own
            // end-of-file flag. A file read to its end therefore leaves the stream good, and one
            // that could not be opened leaves it failed with nothing read, which the next test
            // tells apart. If several fail, *error names the last.
            files_[i].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (!in.good() && !in.eof())
                *error = "cannot read " + path;
        }
    }

    std::vector<Pasted> glyphs(const Text& text) const
    {
        std::vector<Pasted> out;
        for (const Glyph& g : text.glyphs) {
            // A single-byte glyph needs no search: its character code is the number of its record
            // in the single-byte file.
            std::size_t slot = fontslot(text.dots, FontKind::singlebyte);
            std::size_t record = g.code;
            if (g.wide)
                for (FontKind kind : {FontKind::supplementary, FontKind::special, FontKind::standard}) {
                    // A double-byte code is an index that runs on across the three files, each
                    // holding the part from firstindex to lastindex(), both included. The record
                    // is counted from the start of its own file: were firstindex 100, code 103
                    // would be record 3.
                    const FontFileLayout& f = fontfilelayout(text.dots, kind);
                    if (g.code >= f.firstindex && g.code <= f.lastindex()) {
                        slot = fontslot(text.dots, kind);
                        record = g.code - f.firstindex;
                        break;
                    }
                }
            const FontFileLayout& f = fontlayout[slot];
            const std::size_t offset = record * static_cast<std::size_t>(f.recordbytes);
            // The whole record must lie within the file, or the glyph is left out. With records of
            // 72 bytes, a file of 720 holds records 0 to 9; record 10 would end at 792. pastelimit
            // divides by the glyphs that are left, not by those of the text.
            if (offset + static_cast<std::size_t>(f.recordbytes) > files_[slot].size())
                continue;
            out.push_back({files_[slot].data() + offset, f.height, f.width / 8, g.x, g.y, g.colour});
        }
        return out;
    }

private:
    // In the order of fontlayout, so that a slot from fontslot picks both the layout and the
    // bytes. Glyphs handed out point in here, so the vectors must not change after the
    // constructor.
    std::array<std::vector<std::uint8_t>, fontlayout.size()> files_;
};

// The limit as the table defines it: the records in the files' own bytes,
// the edges asked about once a glyph.
void pastelimit(benchmark::State& state, const std::vector<Pasted>& glyphs)
{
    for (auto _ : state) {
        for (const Pasted& g : glyphs)
            pasteonscreen(g.record, g.rows, g.pitch, g.x, g.y, g.colour);
        benchmark::ClobberMemory();
    }
    // Counts the glyphs FileRecords::glyphs found, so the time for a glyph is right even if some
    // of the text's had no record.
    setitems(state, glyphs.size());
}

// The limit as it was first defined: each record copied apart, every row
// and byte checked against the edges.
void pastechecked(benchmark::State& state, const Records& records)
{
    for (auto _ : state) {
        for (const Pasted& g : records.glyphs())
            paste(g.record, g.rows, g.pitch, g.x, g.y, g.colour);
        benchmark::ClobberMemory();
    }
    setitems(state, records.glyphs().size());
}

// set is null when FreeTypeSet::open failed, and error then says why. The benchmark is registered
// all the same, so that the table can tell of the failure where the figure would be.
void drawwithfreetype(benchmark::State& state, const Text& text, FreeTypeSet* set, const std::string& error)
{
    if (!set) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        for (const Glyph& g : text.glyphs)
            if (!set->draw(g)) {
                // After SkipWithError the timing loop must be left at once; the return does that
                // and also passes over setitems, as there is no full pass to count.
                state.SkipWithError("FreeType cannot draw a glyph");
                return;
            }
        benchmark::ClobberMemory();
    }
    setitems(state, text.glyphs.size());
}

// ---- parts -----------------------------------------------------------------

struct Place {
    std::int16_t x, y;
};

// The places of 8x24 blocks that tile the screen.
std::vector<Place> stripplaces()
{
    std::vector<Place> places;
    // 80 blocks across and 20 down, 1600 places. The last row starts at 456, since 456 + 24 = 480
    // just fits.
    for (int y = 0; y + 24 <= 480; y += 24)
        for (int x = 0; x < 640; x += 8)
            places.push_back({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
    return places;
}

// Registers the parts and runs none of them: they run from main long after this function has
// returned. So the lambdas take copies of the pairs, places, codes and fetchers, and must not hold
// references to anything local here. The fonts must be open already, since a glyph is fetched for
// putstrip below.
void registerparts(const Settings& s, const Text& order24, const Text& shuffled24, const Text& order15,
                   const Text& shuffled15, const Text& demo24)
{
    struct Bytes {
        std::uint8_t lead, trail;
    };
    std::vector<Bytes> pairs;
    // Taken two bytes at a time from the start of a line; a last byte without a partner is left
    // out. The real order of the characters in the text is kept, so the lookup meets the codes as
    // a writer would.
    for (const Text* t : {&order24, &demo24})
        for (const Line& line : t->lines)
            for (std::size_t i = 0; i + 1 < line.bytes.size(); i += 2)
                pairs.push_back(
                    {static_cast<std::uint8_t>(line.bytes[i]), static_cast<std::uint8_t>(line.bytes[i + 1])});
    configure(benchmark::RegisterBenchmark("part/big5index",
                                           [pairs](benchmark::State& state) {
                                               // The index is used for nothing, so without
                                               // DoNotOptimize the compiler could leave out the
                                               // lookup being timed.
                                               for (auto _ : state)
                                                   for (const Bytes& p : pairs)
                                                       benchmark::DoNotOptimize(big5index(p.lead, p.trail));
                                               setitems(state, pairs.size());
                                           }),
              s, false);

    const std::vector<Place> places = stripplaces();
    std::uint8_t glyph[72];
    // front() needs a text with glyphs, which main has made sure of before calling. Of the glyph's
    // 72 bytes the first 24 are its left strip, 8 dots wide and 24 high, and that one strip is put
    // at every place.
    getwide24(order24.glyphs.front().code, glyph);
    std::vector<std::uint8_t> strip(glyph, glyph + 24);
    configure(benchmark::RegisterBenchmark("part/putstrip",
                                           [places, strip](benchmark::State& state) {
                                               for (auto _ : state)
                                                   for (const Place& p : places)
                                                       putstrip(strip.data(), 24, p.x, p.y, 14);
                                               benchmark::ClobberMemory();
                                               setitems(state, places.size());
                                           }),
              s, false);
    configure(benchmark::RegisterBenchmark("part/getimage",
                                           [places](benchmark::State& state) {
                                               std::uint8_t image[102];
                                               for (auto _ : state)
                                                   for (const Place& p : places) {
                                                       // Both corners belong to the image, so + 7 and + 23
                                                       // take 8 x 24 dots, the same area that putstrip and
                                                       // putimage are timed on.
                                                       getimage(p.x, p.y, p.x + 7, p.y + 23, image);
                                                       benchmark::DoNotOptimize(image);
                                                   }
                                               setitems(state, places.size());
                                           }),
              s, false);
    configure(benchmark::RegisterBenchmark("part/putimage",
                                           [places](benchmark::State& state) {
                                               std::uint8_t image[102];
                                               // Whatever the screen shows when the benchmark
                                               // starts is the picture; it is taken before the loop
                                               // so that only putimage is timed.
                                               getimage(0, 0, 7, 23, image);
                                               for (auto _ : state)
                                                   for (const Place& p : places)
                                                       putimage(p.x, p.y, image, COPY_PUT);
                                               benchmark::ClobberMemory();
                                               setitems(state, places.size());
                                           }),
              s, false);

    // The window's repaint at scale 2, from the framebuffer into a picture
    // of the window's size as SDL's window surface holds it; showing that
    // picture is the display's and not counted.
    configure(benchmark::RegisterBenchmark("part/repaint2",
                                           [](benchmark::State& state) {
                                               // The 640 x 480 screen doubled both ways, four bytes
                                               // a pixel. It is allocated outside the loop, so that
                                               // neither getting the memory nor clearing it counts.
                                               std::vector<std::uint32_t> window(1280 * 960);
                                               std::uint32_t colours[platform::colour_count];
                                               for (int i = 0; i < platform::colour_count; ++i) {
                                                   const platform::Rgb c = platform::vga_palette[i];
                                                   // Opaque alpha in the top byte, then red, green and
                                                   // blue: r = 0xAA, g = 0x55, b = 0 gives 0xFFAA5500.
                                                   // The table is made once, as it stays the same from
                                                   // one repaint to the next.
                                                   colours[i] = 0xFF000000u | c.r << 16 | c.g << 8 | c.b;
                                               }
                                               for (auto _ : state) {
                                                   platform::paint_fitted(
                                                       platform::framebuffer(), {2, 0, 0},
                                                       reinterpret_cast<std::uint8_t*>(window.data()), 1280 * 4, 1280,
                                                       960, 0, 960, colours, 0xFF000000u, true);
                                                   benchmark::ClobberMemory();
                                               }
                                               setitems(state, 1);
                                           }),
              s, false);

    struct Fetch {
        const char* name;
        const Text* text;
        void (*fetch)(std::uint16_t, std::uint8_t*);
    };
    for (const Fetch& f : {Fetch{"part/getwide24/order", &order24, getwide24},
                           Fetch{"part/getwide24/shuffled", &shuffled24, getwide24},
                           Fetch{"part/getwide15/order", &order15, getwide15},
                           Fetch{"part/getwide15/shuffled", &shuffled15, getwide15}}) {
        // The codes are copied out of the glyphs first, so that the loop steps through a plain
        // array of numbers and little but the fetch itself is timed.
        std::vector<std::uint16_t> codes;
        for (const Glyph& g : f.text->glyphs)
            codes.push_back(g.code);
        // fetch is copied into the lambda because f refers to an element of a temporary list that
        // is gone when the loop ends.
        configure(benchmark::RegisterBenchmark(f.name,
                                               [codes, fetch = f.fetch](benchmark::State& state) {
                                                   std::uint8_t dest[72];
                                                   for (auto _ : state)
                                                       for (std::uint16_t code : codes) {
                                                           fetch(code, dest);
                                                           benchmark::DoNotOptimize(dest);
                                                       }
                                                   setitems(state, codes.size());
                                               }),
                  s, false);
    }
    using NarrowFetch = void (*)(std::uint8_t, std::uint8_t*);
    for (const auto& [name, fetch] : {std::pair<const char*, NarrowFetch>{"part/getnarrow24", getnarrow24},
                                      std::pair<const char*, NarrowFetch>{"part/getnarrow15", getnarrow15}})
        configure(benchmark::RegisterBenchmark(name,
                                               [fetch = fetch](benchmark::State& state) {
                                                   // Room for the larger of the two sizes, a 24-dot
                                                   // character's two strips of 24 bytes.
                                                   std::uint8_t dest[48];
                                                   for (auto _ : state)
                                                       for (unsigned c = 0x21; c < 0x7F; ++c) {
                                                           fetch(static_cast<std::uint8_t>(c), dest);
                                                           benchmark::DoNotOptimize(dest);
                                                       }
                                                   // The loop takes 0x21 to 0x7E, the printable ASCII
                                                   // characters without the space: 0x7F - 0x21 = 94 of
                                                   // them.
                                                   setitems(state, 0x7F - 0x21);
                                               }),
                  s, false);
}

// ---- whole programs --------------------------------------------------------

// big5vga-term --play --baud: this many bytes at this rate, 10 bits a
// byte, are due after termplaybytes * 10 / termplaybaud seconds; the run's
// time beyond that is what starting, painting and ending cost.
constexpr std::size_t termplaybytes = 1200;
// With the 1200 bytes above, 12000 bits are due after 1.250 seconds, which main works out again
// for the label of program/term-9600. A change to either number moves the label with it.
constexpr long termplaybaud = 9600;

// BBS art as dense as it comes: a colour change before every Big5
// character, a line break every 40 characters.
std::string denseart(std::size_t bytes)
{
    std::string art;
    art.reserve(bytes + 16);
    // The foreground changes with each character and the background after eight, so all 64 pairs
    // come in turn: i = 9 gives ESC [31;41m. A round adds at most 12 bytes (8 of colour, 2 of
    // character, 2 of line end), so the 16 spare bytes reserved are enough to avoid growing the
    // string.
    for (unsigned i = 0; art.size() < bytes; ++i) {
        art += "\x1b[" + std::to_string(30 + i % 8) + ";" + std::to_string(40 + (i / 8) % 8) + "m";
        // Lead bytes run from 0xA4 to 0xCB and trail bytes from 0x40 to 0x7E. As 40 and 63 have no
        // common factor, a pair of bytes comes back only after 2520 characters.
        art += static_cast<char>(0xA4 + i % 40);
        art += static_cast<char>(0x40 + i % 63);
        if (i % 40 == 39)
            art += "\r\n";
    }
    // Cuts to the exact size, which may fall inside a colour sequence or between the two bytes of
    // a character.
    art.resize(bytes);
    return art;
}

// The sum of the sizes of the files in directory.
std::uintmax_t directorybytes(const std::string& directory)
{
    // Does not go into directories below, and throws if the directory is missing, so
    // registerprograms makes it beforehand. Everything there is counted, whichever run wrote it:
    // the sum is one run's output as long as the runs write the same file names.
    std::uintmax_t total = 0;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        if (entry.is_regular_file())
            total += entry.file_size();
    return total;
}

// Holds this thread, and the programs it starts, to count of the CPUs it
// may run on, the lowest numbered (taskset -c 0,1 for two); count 0 leaves
// them all. The old set comes back when the object goes.
class CpuLimit {
public:
    explicit CpuLimit(int count)
    {
        // If the present set cannot be read there would be nothing to put back, so no limit is set
        // and held_ stays false.
        if (count <= 0 || sched_getaffinity(0, sizeof old_, &old_) != 0)
            return;
        cpu_set_t fewer;
        CPU_ZERO(&fewer);
        int chosen = 0;
        // With CPUs 2, 3 and 5 allowed and a count of 2, fewer becomes 2 and 3. When fewer than
        // count are allowed, all of them are taken.
        for (int cpu = 0; cpu < CPU_SETSIZE && chosen < count; ++cpu)
            if (CPU_ISSET(cpu, &old_)) {
                CPU_SET(cpu, &fewer);
                ++chosen;
            }
        // held_ tells the destructor whether there is anything to undo. Programs started while
        // this object lives inherit the set from this thread.
        held_ = sched_setaffinity(0, sizeof fewer, &fewer) == 0;
    }
    ~CpuLimit()
    {
        if (held_)
            (void)sched_setaffinity(0, sizeof old_, &old_);
    }
    // A copy would put the old set back when it went, while the original was still meant to hold
    // the limit.
    CpuLimit(const CpuLimit&) = delete;
    CpuLimit& operator=(const CpuLimit&) = delete;

private:
    cpu_set_t old_{};
    bool held_ = false;
};

// One whole program to run and how. registerprograms fills these by position, so a change in the
// order of the fields has to be made there too. name is kept as a bare pointer and must outlive
// the registration; the names given are string literals.
struct Program {
    const char* name;
    std::string path;
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> environment;
    int cpus = 0;           // 0: all this process may use
    std::string outputs;    // a directory whose files' sizes are counted; "" for none
    bool timed = true;      // false: one run, for its memory and output
};

void registerprogram(const Settings& s, const Program& p, const std::string& empty, const std::string& log)
{
    // The program, and the paths of the empty file and the log, are copied into the lambda, since
    // the callers pass temporaries and locals that are gone when it runs.
    auto* b = benchmark::RegisterBenchmark(p.name, [p, empty, log](benchmark::State& state) {
        // Made before the loop, so setting the CPUs is not timed, and it holds for the memory run
        // as well. It ends with the lambda, so the next benchmark starts with all the CPUs again.
        const CpuLimit limit(p.cpus);
        std::string error;
        for (auto _ : state)
            if (!runprogram(p.path, p.arguments, p.environment, empty, log, &error)) {
                state.SkipWithError(error.c_str());
                return;
            }
        // One more run, untimed, for the memory.
        long peak = 0;
        // Outside the timing loop, so that measuring the memory cannot weigh on the time. It also
        // means that the program runs once more than its iterations in each repetition.
        if (!runprogram(p.path, p.arguments, p.environment, empty, log, &error, &peak)) {
            state.SkipWithError(error.c_str());
            return;
        }
        setitems(state, 1);
        setpeak(state, peak);
        if (!p.outputs.empty())
            setoutputbytes(state, directorybytes(p.outputs));
    });
    configure(b, s, true);
    // Must come after configure, whose number of repetitions it replaces; the other way round a
    // memory benchmark would run three times. A quick run already has one of each.
    if (!p.timed && !s.quick)
        b->Iterations(1)->Repetitions(1);
}

// big5vga-type's text of bytes in a file of the scratch directory; returns
// its path and sets *screens to the number of screens it draws.
std::string typetext(const std::string& scratch, std::size_t bytes, int* screens)
{
    // The name carries the size in KiB, so the texts of different sizes lie side by side: 1 MiB
    // goes to text-1024.txt, a quarter of it to text-256.txt. Two sizes within the same KiB would
    // share a file.
    const std::string path = scratch + "/text-" + std::to_string(bytes >> 10) + ".txt";
    // The stream is a temporary, closed at the end of this statement, so the text is all in the
    // file before a program is given its path.
    std::ofstream(path, std::ios::binary) << utf8text(bytes, screens);
    return path;
}

// Registers the whole programs; says in the table's notes how many screens
// big5vga-type draws.
void registerprograms(const Settings& s, const std::string& scratch, TableReporter& reporter)
{
    const std::string programs = BIG5VGA_BENCH_PROGRAMS;
    const std::string empty = scratch + "/empty";
    std::ofstream(empty).close();
    const std::string log = scratch + "/output.txt";
    std::filesystem::create_directories(scratch + "/screens");
    std::filesystem::create_directories(scratch + "/mkfont");

    int screens = 0;
    const std::string text = typetext(scratch, s.typebytes, &screens);
    const std::string type = programs + "/big5vga-type";
    // Each run of big5vga-type writes its screens into a directory of its own.
    const auto typerun = [&](const char* name, const std::string& input, int cpus, bool timed) {
        std::string folder = name;
        // Turns program/type/2cores into the single directory program-type-2cores. With a
        // directory for each name, directorybytes counts the screens of that benchmark alone.
        std::replace(folder.begin(), folder.end(), '/', '-');
        const std::string out = scratch + "/" + folder;
        std::filesystem::create_directories(out);
        return Program{name, type, {"--from", "utf-8", "--drive-c", s.drivec, "-o", out + "/screen.png", input},
                       {},   cpus, out,
                       timed};
    };
    registerprogram(s,
                    {"program/demo", programs + "/big5vga", {},
                     {{"BIG5VGA_VIDEO", "headless"},
                      {"BIG5VGA_SNAPSHOTS", scratch + "/screens"},
                      {"BIG5VGA_DRIVE_C", s.drivec}},
                     0, scratch + "/screens", true},
                    empty, log);
    for (const auto& [name, cpus] : {std::pair{"program/type", 0}, std::pair{"program/type/2cores", 2},
                                     std::pair{"program/type/1core", 1}})
        registerprogram(s, typerun(name, text, cpus, true), empty, log);
    registerprogram(s, {"program/mkfont", programs + "/big5vga-mkfont", {scratch + "/mkfont"}, {}, 0, "", true}, empty,
                    log);
    // big5vga-term --play: dense BBS art shown at once, and a small file at
    // 9600 baud, whose time is due to its bytes (see termplay).
    std::ofstream(scratch + "/art.ans", std::ios::binary) << denseart(s.typebytes);
    std::ofstream(scratch + "/modem.ans", std::ios::binary) << denseart(termplaybytes);
    registerprogram(s,
                    {"program/term-play",
                     programs + "/big5vga-term",
                     {"--drive-c", s.drivec, "--play", scratch + "/art.ans"},
                     {{"BIG5VGA_VIDEO", "headless"}},
                     0,
                     "",
                     true},
                    empty, log);
    registerprogram(s,
                    {"program/term-9600",
                     programs + "/big5vga-term",
                     {"--drive-c", s.drivec, "--play", scratch + "/modem.ans", "--baud", std::to_string(termplaybaud)},
                     {{"BIG5VGA_VIDEO", "headless"}},
                     0,
                     "",
                     true},
                    empty, log);

    // The peak memory against the number of screens: a quarter, the same
    // and four times the text, on every core.
    const std::string label = "big5vga-type, " + std::to_string(s.typebytes >> 10) + " KiB of UTF-8";
    reporter.label("program/type", label + ", all cores");
    reporter.label("program/type/2cores", label + ", 2 cores");
    reporter.label("program/type/1core", label + ", 1 core");
    reporter.screens("program/type", screens);
    for (const auto& [name, bytes] : {std::pair{"memory/type/quarter", s.typebytes / 4},
                                      std::pair{"memory/type/whole", s.typebytes},
                                      std::pair{"memory/type/fourfold", s.typebytes * 4}}) {
        int drawn = 0;
        // The whole text has been written already and is used again. typetext is then not called
        // and drawn would stay 0, so the number of screens is taken over from the first call.
        const std::string input = bytes == s.typebytes ? text : typetext(scratch, bytes, &drawn);
        if (bytes == s.typebytes)
            drawn = screens;
        registerprogram(s, typerun(name, input, 0, false), empty, log);
        reporter.screens(name, drawn);
        reporter.label(name, "big5vga-type, " + std::to_string(drawn) + " screens, all cores");
    }
    reporter.note("big5vga-type draws " + std::to_string(screens) + " screens of 20 lines of 26 characters from " +
                  std::to_string(s.typebytes >> 10) + " KiB of UTF-8.");
}

// Takes out the options of this program and moves the others together at the front of argv, for
// Google Benchmark to read: from "--quick --benchmark_filter=x" only the filter is left, as
// argv[1], with argc 2. kept does not run ahead of i, so no argument is overwritten before it is
// read.
Settings parsesettings(int& argc, char** argv)
{
    Settings s;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--quick") {
            s.quick = true;
            s.typebytes = 64 << 10;
            s.ptybytes = 1 << 20;
        } else if (a == "--drive-c" && i + 1 < argc) {
            s.drivec = argv[++i];
        } else if (a.rfind("--drive-c=", 0) == 0) {
            s.drivec = a.substr(std::strlen("--drive-c="));
        } else {
            // A --drive-c at the very end, with no directory after it, also comes here; the
            // library does not know it either, and main ends with status 2.
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    // The program can also be started with measuredflag, to do measuredrun's work and nothing
    // else. This must come first: such a process is to touch neither the options nor the fonts,
    // and argv has to reach measuredrun as it was given.
    if (argc > 1 && std::strcmp(argv[1], measuredflag) == 0)
        return measuredrun(argc, argv);
    Settings settings = parsesettings(argc, argv);
    // The library takes its own options out of what parsesettings left, so anything still there is
    // a mistake in typing.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;

    // The programs get this path as an argument or in their environment, and an absolute one means
    // the same directory whatever the current one is.
    settings.drivec = std::filesystem::absolute(settings.drivec).string();
    for (const FontFileLayout& file : fontlayout)
        if (!std::filesystem::is_regular_file(settings.drivec + "/et3/" + file.name))
            fail("no font files in " + settings.drivec +
                 "/et3; build them with big5vga-mkfont, or name drive C: with --drive-c");
    // Before the fonts are opened, as their DOS paths are on drive C:. The 1 replaces a value that
    // was set already, so --drive-c wins over the environment.
    setenv("BIG5VGA_DRIVE_C", settings.drivec.c_str(), 1);
    openfont24("c:\\et3\\");
    openfont15("c:\\et3\\");

    const ScratchDir scratch;
    if (scratch.path().empty())
        fail("cannot make a scratch directory");

    const Text order24 = screentext(24, false);
    const Text shuffled24 = screentext(24, true);
    const Text order15 = screentext(15, false);
    const Text shuffled15 = screentext(15, true);
    // Past this point both texts have glyphs, which registerparts relies on when it takes the
    // first one.
    if (order24.glyphs.empty() || order15.glyphs.empty())
        fail("iconv has no Big5 converter");
    const Text single24 = singletext(24);
    const Text single15 = singletext(15);
    const Text demo24 = demotext(24);
    const Text demo15 = demotext(15);

    TableReporter reporter;
    std::string error24, error15;
    // A set that cannot be opened does not end the run: the pointer stays null and the message
    // goes to drawwithfreetype, which reports it.
    const std::unique_ptr<FreeTypeSet> freetype24 = FreeTypeSet::open(24, &error24);
    const std::unique_ptr<FreeTypeSet> freetype15 = FreeTypeSet::open(15, &error15);
    mkfont::end_font_lookup();

    std::string fileerror;
    // Must live until the benchmarks have run: the glyphs given to pastelimit are copies, but they
    // point at the bytes in here.
    const FileRecords files(settings.drivec, &fileerror);
    if (!fileerror.empty())
        fail(fileerror);
    // Held by pointer so that a Records keeps its address when the vector grows; the registered
    // benchmarks hold references to them.
    std::vector<std::unique_ptr<Records>> records;
    for (const Text* text :
         {&order24, &shuffled24, &single24, &demo24, &order15, &shuffled15, &single15, &demo15}) {
        const std::string base = "glyph/" + std::to_string(text->dots) + "/" + text->name + "/";
        records.push_back(std::make_unique<Records>(*text));
        FreeTypeSet* freetype = text->dots == 24 ? freetype24.get() : freetype15.get();
        const std::string& error = text->dots == 24 ? error24 : error15;
        configure(benchmark::RegisterBenchmark((base + "big5vga").c_str(), drawwithwriters, *text), settings, false);
        configure(benchmark::RegisterBenchmark((base + "limit").c_str(), pastelimit, files.glyphs(*text)), settings,
                  false);
        // RegisterBenchmark copies its arguments; std::cref passes a reference instead, so the map
        // of records is not copied and the glyphs' pointers lead into the very object they were
        // made from.
        configure(
            benchmark::RegisterBenchmark((base + "limitchecked").c_str(), pastechecked, std::cref(*records.back())),
            settings, false);
        configure(benchmark::RegisterBenchmark((base + "freetype").c_str(), drawwithfreetype, *text, freetype, error),
                  settings, false);
    }
    registerparts(settings, order24, shuffled24, order15, shuffled15, demo24);
    registeransi([&settings](benchmark::internal::Benchmark* b) { return configure(b, settings, false); });
    registerprograms(settings, scratch.path(), reporter);
    // The window's rows need an X server: one of the benchmark's own, not
    // in a quick run.
    std::unique_ptr<XServer> xserver;
    // Kept until the end of main, because registerpty only registers and its benchmarks need the
    // display later. In a quick run the display passed is the empty string.
    if (!settings.quick)
        xserver = std::make_unique<XServer>();
    const std::string ptynote = registerpty(
        {scratch.path(), BIG5VGA_BENCH_PROGRAMS, settings.drivec, settings.ptybytes, !settings.quick,
         xserver ? xserver->display() : ""},
        [&settings](benchmark::internal::Benchmark* b) {
            // Five repetitions: single runs on a pty vary by a third.
            return settings.quick ? configure(b, settings, true) : configure(b, settings, true)->Repetitions(5);
        });
    if (!ptynote.empty())
        reporter.note(ptynote);
    reporter.ptybytes(settings.ptybytes);
    reporter.note(std::string("libvterm ") + BIG5VGA_BENCH_LIBVTERM_VERSION +
                  ": its screen layer on, UTF-8 off, the art's characters as ASCII pairs.");

    for (const auto& [set, dots] : {std::pair{freetype24.get(), 24}, std::pair{freetype15.get(), 15}})
        if (set)
            reporter.note("FreeType drew the " + std::to_string(dots) + "-pixel double-byte glyphs from " +
                          set->wideform() + ".");
    reporter.label("program/term-play", "big5vga-term --play, " + std::to_string(settings.typebytes >> 10) +
                                            " KiB of art");
    char due[32];
    // In floating point, since whole numbers would give 12000 / 9600 = 1 where 1.250 is due.
    std::snprintf(due, sizeof due, "%.3f", static_cast<double>(termplaybytes) * 10.0 / termplaybaud);
    reporter.label("program/term-9600", "big5vga-term --baud " + std::to_string(termplaybaud) + ", " + due + " s due");

    // All that was registered above runs here, so the texts' records, the font files, the FreeType
    // sets, the scratch directory and the X server must still exist, and the fonts may be closed
    // only afterwards.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    closefont15();
    closefont24();
    reporter.print(settings.quick ? "big5vga-bench --quick: one iteration each, not a measurement"
                                  : "big5vga-bench: median of repetitions, wall time");
    benchmark::Shutdown();
    // A benchmark that failed does not stop the others or the table; it shows in the exit status,
    // where 2 is kept for options nobody knows.
    return reporter.failed() ? 1 : 0;
}
