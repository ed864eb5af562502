// big5vga-mkfont: writes the eight font files that big5vga reads, drawn
// from installed fonts. See usage() in options.cpp.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/report.hpp"
#include "tools/mkfont/build.hpp"
#include "tools/mkfont/fontlocate.hpp"
#include "tools/mkfont/options.hpp"
#include "tools/mkfont/outfile.hpp"
#include "tools/mkfont/sheet.hpp"
#include "tools/mkfont/summary.hpp"
#include "tools/shared/arguments.hpp"

namespace {

// A bar that redraws itself in place on a terminal; elsewhere (a pipe, a
// log file) only its last state is written, once.
class ProgressBar {
public:
    ProgressBar() : terminal_(isatty(STDERR_FILENO) != 0) {}
    void show(int done, int total)
    {
        const int percent = total ? done * 100 / total : 100;
        if (percent == shown_ || (!terminal_ && done < total))
            return;
        shown_ = percent;
        constexpr int bar = 40;
        const int filled = percent * bar / 100;
        std::fprintf(stderr, "%sdrawing glyphs [%s%s] %3d%%%s", terminal_ ? "\r" : "",
                     std::string(static_cast<std::size_t>(filled), '#').c_str(),
                     std::string(static_cast<std::size_t>(bar - filled), '.').c_str(), percent,
                     done == total ? "\n" : "");
        std::fflush(stderr);
    }

private:
    bool terminal_;
    int shown_ = -1;
};

} // namespace

int main(int argc, char** argv)
{
    std::string error;
    const std::optional<mkfont::Options> options = mkfont::parseoptions(std::vector<std::string>(argv + 1, argv + argc), &error);
    if (!options)
        return toolshared::usage_error(error);
    if (options->help)
        return toolshared::print_text(mkfont::usage());
    if (options->version)
        return toolshared::print_text(toolshared::version_text());

    mkfont::Sources sources;
    std::optional<mkfont::FontLocation> cjk = mkfont::locatefont(options->cjk, &error);
    std::optional<mkfont::FontLocation> single = cjk ? mkfont::locatefont(options->single, &error) : std::nullopt;
    mkfont::endfontlookup();
    if (!cjk || !single) {
        platform::report("%s", error.c_str());
        return 1;
    }
    sources.cjk = *cjk;
    sources.single = *single;
    // Found out before the work, not after it.
    if (!mkfont::writabledir(options->outdir, &error)) {
        platform::report("cannot write into %s", error.c_str());
        return 1;
    }

    ProgressBar bar;
    const std::optional<mkfont::FontSet> set =
        mkfont::buildfonts(
            sources,
            [&](int done, int total) {
                if (!options->quiet)
                    bar.show(done, total);
            },
            &error);
    if (!set) {
        platform::report("%s", error.c_str());
        return 1;
    }

    for (const mkfont::FontFile& file : set->files)
        if (!mkfont::writewhole(options->outdir + "/" + file.name, file.bytes, &error)) {
            platform::report("cannot write %s", error.c_str());
            return 1;
        }
    if (!options->sheet.empty()) {
        const std::vector<std::uint8_t> png = mkfont::sheetpng(*set);
        if (png.empty()) {
            platform::report("cannot make the preview sheet %s", options->sheet.c_str());
            return 1;
        }
        if (!mkfont::writewhole(options->sheet, png, &error)) {
            platform::report("cannot write %s", error.c_str());
            return 1;
        }
    }
    if (!options->quiet)
        std::fputs(mkfont::summary(*set).c_str(), stderr);
    return 0;
}
