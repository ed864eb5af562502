/*
 * Gathers benchmark runs into per-item samples, kept by benchmark name, and prints them as a set
 * of tables. The free functions leave figures in a run's counters under fixed names; ReportRuns
 * reads those names back and adds one sample a repetition to results_. print looks its rows up by
 * fixed names through cell, ratio and factor, which all rest on median, so a row without results
 * still prints, with a dash. print belongs after ReportContext and the runs, as its title line
 * uses the machine and load stored there.
 */
#include "bench/table.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace bench {

// ReportRuns divides by this counter, so items must not be zero; a benchmark that never calls this
// counts as one item an iteration.
void setitems(benchmark::State& state, std::size_t items)
{
    state.counters["items"] = benchmark::Counter(static_cast<double>(items));
}

void setpeak(benchmark::State& state, long kib)
{
    state.counters["peak_kib"] = benchmark::Counter(static_cast<double>(kib));
}

// A counter is a double, so sizes are exact up to 2^53 bytes.
void setoutputbytes(benchmark::State& state, std::uintmax_t bytes)
{
    state.counters["output_bytes"] = benchmark::Counter(static_cast<double>(bytes));
}

namespace {

// The machine's load average over the last minute, as /proc/loadavg gives
// it; "?" where there is none.
std::string loadaverage()
{
    std::ifstream in("/proc/loadavg");
    std::string minute;
    // A file that cannot be opened makes the extraction fail as an empty one does, so one test
    // covers both.
    return in >> minute ? minute : "?";
}

} // namespace

bool TableReporter::ReportContext(const Context& context)
{
    // Read before the first run, so that print can set it beside the load the benchmarks leave
    // behind.
    load_at_start_ = loadaverage();
    machine_ = std::to_string(context.cpu_info.num_cpus) + " CPUs at " +
               std::to_string(static_cast<long>(context.cpu_info.cycles_per_second / 1e6)) + " MHz";
    // Returning false would tell the library to run no benchmarks.
    return true;
}

void TableReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        // The library also reports aggregates such as mean and median as runs; taking them in
        // would add samples that no repetition measured.
        if (run.run_type != Run::RT_Iteration)
            continue;
        // The entry is made even when the run failed, which is how cell tells "failed" from a
        // benchmark that never ran.
        Result& result = results_[run.run_name.function_name];
        // A failed repetition adds no sample but leaves those of the others, so cell may still
        // show a median while failed() is true. A later error replaces an earlier one.
        if (run.error_occurred) {
            result.error = run.error_message;
            std::fprintf(stderr, "%-36s failed: %s\n", run.run_name.function_name.c_str(), run.error_message.c_str());
            continue;
        }
        // The pty's runs: each kind of run apart, and each repetition's
        // ratios to its own drain.
        if (const auto drain = run.counters.find("drain_ns"); drain != run.counters.end()) {
            const std::string name = run.run_name.function_name;
            for (const char* kind : {"drain", "term", "window"})
                if (const auto took = run.counters.find(std::string(kind) + "_ns"); took != run.counters.end()) {
                    // With drain_ns 2e6 and term_ns 3e6, "pty/art" adds 3e6 to "pty/art/term" and
                    // 1.5 to "pty/art/term-ratio". The ratio goes into ns as a bare number, to be
                    // read through factor and not cell.
                    results_[name + "/" + kind].ns.push_back(took->second.value);
                    if (std::string(kind) != "drain")
                        results_[name + "/" + kind + "-ratio"].ns.push_back(took->second.value /
                                                                            drain->second.value);
                }
            std::fprintf(stderr, "%-36s %14.1f ns drain\n", name.c_str(), drain->second.value);
            // The run's own measured time is left out here, as the counters carry the figures.
            continue;
        }
        const auto items = run.counters.find("items");
        const double per = items == run.counters.end() ? 1.0 : items->second.value;
        // The accumulated time is wall-clock seconds over all iterations: 0.5 s over 1000
        // iterations of 500 items gives 1000 ns an item.
        const double ns = run.real_accumulated_time * 1e9 / static_cast<double>(run.iterations) / per;
        result.ns.push_back(ns);
        if (const auto peak = run.counters.find("peak_kib"); peak != run.counters.end())
            result.peak_kib = std::max(result.peak_kib, static_cast<long>(peak->second.value));
        if (const auto bytes = run.counters.find("output_bytes"); bytes != run.counters.end())
            result.output_bytes = bytes->second.value;
        std::fprintf(stderr, "%-36s %14.1f ns\n", run.run_name.function_name.c_str(), ns);
    }
}

bool TableReporter::failed() const
{
    for (const auto& [name, result] : results_)
        if (!result.error.empty())
            return true;
    return false;
}

double TableReporter::median(const std::string& name) const
{
    const auto found = results_.find(name);
    if (found == results_.end() || found->second.ns.empty())
        return -1;
    // Sorts a copy, as the method is const and results_ keeps the order of the repetitions.
    std::vector<double> ns = found->second.ns;
    std::sort(ns.begin(), ns.end());
    const std::size_t n = ns.size();
    // Four samples 1, 2, 3, 10 give (2 + 3) / 2 = 2.5; five would give the third. n is at least 1
    // here, so n / 2 - 1 is reached only from n = 2 up.
    return n % 2 ? ns[n / 2] : (ns[n / 2 - 1] + ns[n / 2]) / 2;
}

std::string TableReporter::cell(const std::string& name, double scale, const char* unit) const
{
    const double ns = median(name);
    // An entry without samples means that every run under this name failed; no entry means that
    // none was reported.
    if (ns < 0)
        return results_.count(name) ? "failed" : "-";
    char text[40];
    // Keeps about three digits: at scale 1e6, 1234567 ns prints as 1.23, 45670000 as 45.7 and
    // 123400000 as 123. The format is chosen before rounding, so 9.996 prints as 10.00.
    std::snprintf(text, sizeof text, ns / scale < 10 ? "%.2f %s" : ns / scale < 100 ? "%.1f %s" : "%.0f %s",
                  ns / scale, unit);
    return text;
}

// Unlike cell, gives a dash for failed runs too.
std::string TableReporter::factor(const std::string& name) const
{
    const double f = median(name);
    if (f < 0)
        return "-";
    char text[40];
    std::snprintf(text, sizeof text, "%.2fx", f);
    return text;
}

// Divides one median by the other, where factor takes the median of ratios made within each
// repetition.
std::string TableReporter::ratio(const std::string& top, const std::string& bottom) const
{
    const double a = median(top);
    const double b = median(bottom);
    // A zero bottom is turned away as well as a missing one, since it would be divided by.
    if (a < 0 || b <= 0)
        return "-";
    char text[40];
    std::snprintf(text, sizeof text, a / b < 10 ? "%.2fx" : "%.0fx", a / b);
    return text;
}

void TableReporter::print(const std::string& title) const
{
    std::printf("%s; %s; load average %s at the start, %s at the end\n\n", title.c_str(), machine_.c_str(),
                load_at_start_.c_str(), loadaverage().c_str());

    // Two limits: "limit" pastes each record from the files' bytes held in
    // memory and asks about the edges once a glyph; "checked" is the first
    // definition, each record copied apart and every row and byte checked.
    std::printf("%-27s %10s %10s %10s %10s %9s %9s %9s\n", "Per glyph drawn", "big5vga", "limit", "checked",
                "FreeType", "/limit", "/checked", "/FreeType");
    for (const char* dots : {"24", "15"})
        for (const char* text : {"order", "shuffled", "single", "demo"}) {
            const std::string base = std::string("glyph/") + dots + "/" + text + "/";
            // A std::string, so that the comparisons below look at the characters and not at
            // pointers.
            const std::string t = text;
            const std::string label = std::string(dots) + "-dot, " +
                                      (t == "order"      ? "STDFONT in order"
                                       : t == "shuffled" ? "STDFONT shuffled"
                                       : t == "single"   ? "single-byte text"
                                                         : "demo strings");
            // The ratios put big5vga's time on top, so 0.50x means that it took half the other's
            // time.
            std::printf("%-27s %10s %10s %10s %10s %9s %9s %9s\n", label.c_str(),
                        cell(base + "big5vga", 1, "ns").c_str(), cell(base + "limit", 1, "ns").c_str(),
                        cell(base + "limitchecked", 1, "ns").c_str(), cell(base + "freetype", 1, "ns").c_str(),
                        ratio(base + "big5vga", base + "limit").c_str(),
                        ratio(base + "big5vga", base + "limitchecked").c_str(),
                        ratio(base + "big5vga", base + "freetype").c_str());
        }

    // scale is the number of nanoseconds in one unit, so the two must change together: 1e3 with
    // us, 1e6 with ms.
    struct Row {
        const char* name;
        const char* label;
        double scale;
        const char* unit;
    };
    // Printed in this order. name is the key into both results_ and labels_, so it must match the
    // benchmark's registered name exactly.
    const Row parts[] = {
        {"part/big5index", "big5index, per call", 1, "ns"},
        {"part/putstrip", "putstrip, per 8x24 strip", 1, "ns"},
        {"part/getimage", "getimage, per 8x24 block", 1, "ns"},
        {"part/putimage", "putimage, per 8x24 block", 1, "ns"},
        {"part/repaint2", "window repaint at scale 2, per screen", 1e6, "ms"},
        {"part/getwide24/order", "getwide24, per record, in order", 1, "ns"},
        {"part/getwide24/shuffled", "getwide24, per record, shuffled", 1, "ns"},
        {"part/getwide15/order", "getwide15, per record, in order", 1, "ns"},
        {"part/getwide15/shuffled", "getwide15, per record, shuffled", 1, "ns"},
        {"part/getnarrow24", "getnarrow24, per record", 1, "ns"},
        {"part/getnarrow15", "getnarrow15, per record", 1, "ns"},
        {"ansi/screen", "ANSI parser and screen, per MiB of art", 1e6, "ms"},
        {"ansi/screen-utf8", "The same, per MiB of UTF-8 art", 1e6, "ms"},
        {"ansi/screen-ascii", "The same, per MiB of ASCII art", 1e6, "ms"},
        {"ansi/libvterm-ascii", "libvterm, per MiB of ASCII art", 1e6, "ms"},
        {"ansi/paint", "ANSI painter, per 80x24 screen", 1e3, "us"},
        {"program/demo", "big5vga headless, four snapshots", 1e6, "ms"},
        {"program/type", "big5vga-type", 1e6, "ms"},
        {"program/type/2cores", "big5vga-type, 2 cores", 1e6, "ms"},
        {"program/type/1core", "big5vga-type, 1 core", 1e6, "ms"},
        {"program/mkfont", "big5vga-mkfont, eight files", 1e6, "ms"},
        {"program/term-play", "big5vga-term --play, dense art at once", 1e6, "ms"},
        {"program/term-9600", "big5vga-term --play --baud 9600", 1e6, "ms"},
        {"memory/type/quarter", "big5vga-type, a quarter of the text", 1e6, "ms"},
        {"memory/type/whole", "big5vga-type, the text", 1e6, "ms"},
        {"memory/type/fourfold", "big5vga-type, four times the text", 1e6, "ms"},
    };
    std::printf("\n%-45s %12s %12s %14s\n", "Parts and programs", "time", "peak memory", "files written");
    for (const Row& row : parts) {
        const auto found = results_.find(row.name);
        // Looked up with find, as operator[] cannot be used on a const map. A peak of 0 stands for
        // "not measured" and leaves the column blank.
        const long peak = found == results_.end() ? 0 : found->second.peak_kib;
        char memory[32] = "";
        if (peak > 0)
            std::snprintf(memory, sizeof memory, "%.1f MiB", static_cast<double>(peak) / 1024);
        char written[32] = "";
        if (found != results_.end() && found->second.output_bytes > 0)
            std::snprintf(written, sizeof written, "%.0f B", found->second.output_bytes);
        std::printf("%-45s %12s %12s %14s\n", labels_.count(row.name) ? labels_.at(row.name).c_str() : row.label,
                    cell(row.name, row.scale, row.unit).c_str(), memory, written);
    }

    // What each further screen costs in memory, from the smallest and the
    // largest run.
    const auto few = results_.find("memory/type/quarter");
    const auto many = results_.find("memory/type/fourfold");
    // Both runs need a screen count and a measured peak, and the larger must draw more screens,
    // which keeps the divisor below positive.
    if (few != results_.end() && many != results_.end() && screens_.count(few->first) &&
        screens_.count(many->first) && screens_.at(many->first) > screens_.at(few->first) && few->second.peak_kib > 0 &&
        many->second.peak_kib > 0) {
        // The difference cancels the memory that both runs need whatever their length: 4000 KiB at
        // 10 screens and 4600 KiB at 40 give 614400 / 30 = 20480 bytes a screen.
        const double bytes = static_cast<double>(many->second.peak_kib - few->second.peak_kib) * 1024;
        std::printf("\nbig5vga-type's peak memory grows %.0f bytes a screen (%d to %d screens).\n",
                    bytes / (screens_.at(many->first) - screens_.at(few->first)), screens_.at(few->first),
                    screens_.at(many->first));
    }

    // The terminal against the pty's own limit, and the engine against its
    // peer.
    std::printf("\n%-32s %10s %10s %8s %10s %8s\n",
                ("big5vga-term, " + std::to_string(ptybytes_ >> 20) + " MiB each").c_str(), "pty drain", "headless",
                "/drain", "window", "/drain");
    for (const auto& [workload, label] : {std::pair{"ascii", "ASCII lines"}, std::pair{"art", "dense ANSI art"},
                                          std::pair{"big5", "Big5 text"}}) {
        const std::string w = workload;
        // ReportRuns builds the same names from the counters. Without window_ns no window entry
        // exists, and both window columns show a dash.
        const std::string base = "pty/" + w + "/";
        std::printf("%-32s %10s %10s %8s %10s %8s\n", label, cell(base + "drain", 1e6, "ms").c_str(),
                    cell(base + "term", 1e6, "ms").c_str(), factor(base + "term-ratio").c_str(),
                    cell(base + "window", 1e6, "ms").c_str(), factor(base + "window-ratio").c_str());
    }
    // Here the peer's time is on top, the other way round from the glyph table: 2.00x means that
    // libvterm took twice as long.
    std::printf("\n%-32s %10s %10s %17s\n", "ANSI engine, per MiB", "big5vga", "libvterm", "libvterm/big5vga");
    std::printf("%-32s %10s %10s %17s\n", "dense art, ASCII pairs", cell("ansi/screen-ascii", 1e6, "ms").c_str(),
                cell("ansi/libvterm-ascii", 1e6, "ms").c_str(),
                ratio("ansi/libvterm-ascii", "ansi/screen-ascii").c_str());
    std::printf("%-32s %10s\n", "dense art, Big5", cell("ansi/screen", 1e6, "ms").c_str());
    std::printf("\n");

    for (const std::string& line : notes_)
        std::printf("%s\n", line.c_str());
    // Errors of every benchmark are listed, including those whose names no row above asks for.
    for (const auto& [name, result] : results_)
        if (!result.error.empty())
            std::printf("%s failed: %s\n", name.c_str(), result.error.c_str());
}

} // namespace bench
