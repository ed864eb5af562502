#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Sets how many items (glyphs, calls, strips, runs) one iteration of the
// benchmark handles; the table gives the time per item.
void setitems(benchmark::State& state, std::size_t items);

// Sets the peak resident memory, in KiB, of the program that the benchmark
// ran; the table gives the largest of the repetitions.
void setpeak(benchmark::State& state, long kib);

// Sets the total size in bytes of what the program wrote (its PNG files);
// the table gives it beside the program's time.
void setoutputbytes(benchmark::State& state, std::uintmax_t bytes);

// Collects every run, says on standard error what has finished, and at
// the end prints the one table of all results on standard output.
class TableReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;

    // Notes printed under the table, such as where FreeType drew from.
    void note(const std::string& line) { notes_.push_back(line); }
    // Names a row of the table otherwise than its default label says.
    void label(const std::string& name, const std::string& text) { labels_[name] = text; }
    // Says how many screens a run of big5vga-type draws, for its row.
    void screens(const std::string& name, int count) { screens_[name] = count; }
    // Says how large each of the pty's workloads is, for their rows.
    void ptybytes(std::size_t bytes) { ptybytes_ = bytes; }
    // Whether any benchmark failed to run.
    bool failed() const;
    // Prints the table; the title line says how the figures were taken.
    void print(const std::string& title) const;

private:
    struct Result {
        std::vector<double> ns; // per item, one a repetition
        long peak_kib = 0;      // of a program, the largest of the repetitions
        double output_bytes = 0; // of a program, what its last run wrote
        std::string error;
    };
    // The median over repetitions in ns per item; negative when none ran.
    double median(const std::string& name) const;
    std::string cell(const std::string& name, double scale, const char* unit) const;
    std::string ratio(const std::string& top, const std::string& bottom) const;
    // The median of a ratio recorded once a repetition, as "1.05x".
    std::string factor(const std::string& name) const;

    std::map<std::string, Result> results_;
    std::vector<std::string> notes_;
    std::map<std::string, std::string> labels_;
    std::map<std::string, int> screens_;
    std::size_t ptybytes_ = 0;
    std::string machine_;
    std::string load_at_start_;
};

} // namespace bench
