// big5vga-mkfont: writes the eight font files that big5vga reads, drawn
// from installed fonts. See usage() in options.cpp.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "font/fontlayout.hpp"
#include "font/uaofont.hpp"
#include "platform/files/wholefile.hpp"
#include "text/quote.hpp"
#include "tools/mkfont/build.hpp"
#include "tools/mkfont/fontlocate.hpp"
#include "tools/mkfont/options.hpp"
#include "tools/mkfont/summary.hpp"
#include "tools/shared/arguments.hpp"
#include "tools/sheet/sheet.hpp"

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

// What the preview sheet shows of a record: what became of it.
sheet::Mark mark_of(const mkfont::Record& r)
{
    return r.cut                                 ? sheet::Mark::cut
           : r.outcome == mkfont::Outcome::glyph ? sheet::Mark::glyph
           : r.outcome == mkfont::Outcome::drawn ? sheet::Mark::drawn
                                                 : sheet::Mark::blank;
}

// The preview sheet of the files made, each record marked with what
// became of it.
std::vector<std::uint8_t> draw_sheet(const mkfont::FontSet& set, std::string* error)
{
    std::array<std::vector<sheet::Mark>, 8> marks;
    std::array<sheet::SheetFile, 8> files;
    for (std::size_t i = 0; i < files.size(); ++i) {
        for (const mkfont::Record& r : set.files[i].records)
            marks[i].push_back(mark_of(r));
        files[i] = {set.files[i].bytes, marks[i]};
    }
    std::array<std::vector<sheet::Mark>, 2> uao_marks;
    std::array<sheet::SheetFile, 2> uao;
    for (std::size_t i = 0; i < uao.size(); ++i) {
        for (const mkfont::Record& r : set.uao[i].records)
            uao_marks[i].push_back(mark_of(r));
        uao[i] = {set.uao[i].bytes, uao_marks[i]};
    }
    return sheet::sheet_png(files, uao, error);
}

// The last step: the eight files, the two of our own and then the sheet,
// if any, each at its place in outputs (the eight in fontlayout's order,
// the two in uaofontlayout's, the sheet last), all
// kept or, when one cannot be written, none.
bool write_outputs(const mkfont::FontSet& set, const std::vector<std::string>& outputs,
                  const std::vector<std::uint8_t>& sheet_png, std::string* error)
{
    platform::OutputRun run;
    for (std::size_t i = 0; i < set.files.size(); ++i)
        if (!run.write(outputs[i], set.files[i].bytes, error))
            return false;
    for (std::size_t i = 0; i < set.uao.size(); ++i)
        if (!run.write(outputs[set.files.size() + i], set.uao[i].bytes, error))
            return false;
    if (outputs.size() > set.files.size() + set.uao.size() && !run.write(outputs.back(), sheet_png, error))
        return false;
    run.keep();
    return true;
}

int run(int argc, char** argv)
{
    mkfont::Options options;
    if (const std::optional<int> status =
            toolshared::read_options(argc, argv, mkfont::parse_options, mkfont::usage(), &options))
        return *status;
    std::string error;

    mkfont::Sources sources;
    std::optional<mkfont::FontLocation> cjk = mkfont::locate_font(options.cjk, &error);
    std::optional<mkfont::FontLocation> single = cjk ? mkfont::locate_font(options.single, &error) : std::nullopt;
    // A fallback that is missing costs its glyphs only: those codes stay
    // blank, and the note says which package draws them.
    std::vector<std::string> fonts{options.cjk};
    std::string missing_fallbacks;
    for (const mkfont::FallbackFont& fallback : mkfont::fallback_fonts) {
        std::string why;
        if (const std::optional<mkfont::FontLocation> found = mkfont::locate_font(fallback.name, &why)) {
            sources.fallback.push_back(*found);
            fonts.emplace_back(fallback.name);
        } else {
            missing_fallbacks +=
                std::string(missing_fallbacks.empty() ? "" : ", ") + fallback.name + " (" + fallback.package + ")";
        }
    }
    mkfont::end_font_lookup();
    if (!cjk || !single) {
        // A default font that is missing is one that Debian packages.
        const bool is_default = !cjk ? options.cjk == mkfont::default_cjk_font
                                    : options.single == mkfont::default_single_font;
        if (is_default)
            error += std::string("; install Debian's package ") +
                     (!cjk ? mkfont::default_cjk_package : mkfont::default_single_package);
        return toolshared::failure(error);
    }
    sources.cjk = *cjk;
    sources.single = *single;
    // Every place written to is tried before the work, not after it.
    if (!platform::writable_directory(options.outdir, &error))
        return toolshared::failure("cannot write into " + error);
    std::vector<std::string> outputs;
    for (const FontFileLayout& file : fontlayout)
        outputs.push_back(options.outdir + "/" + file.name);
    for (const FontFileLayout& file : uaofontlayout)
        outputs.push_back(options.outdir + "/" + file.name);
    if (!options.sheet.empty())
        outputs.push_back(options.sheet);
    if (!platform::check_output_places(outputs, &error))
        return toolshared::failure("cannot write " + error);

    ProgressBar bar;
    const std::optional<mkfont::FontSet> set =
        mkfont::build_fonts(
            sources,
            [&](int done, int total) {
                if (!options.quiet)
                    bar.show(done, total);
            },
            &error);
    if (!set)
        return toolshared::failure(error);

    // The sheet is drawn before anything is written, so that a failure
    // to draw it writes nothing.
    std::vector<std::uint8_t> png;
    if (!options.sheet.empty()) {
        png = draw_sheet(*set, &error);
        if (png.empty())
            return toolshared::failure("cannot make the preview sheet " + platform::quoted(options.sheet) + ": " +
                                       error);
    }
    if (!write_outputs(*set, outputs, png, &error))
        return toolshared::failure("cannot write " + error);
    if (!options.quiet)
        std::fputs(mkfont::summary(*set, fonts).c_str(), stderr);
    if (!options.quiet && !missing_fallbacks.empty())
        std::fprintf(stderr, "Not installed, so their characters are left blank in %s and %s: %s.\n",
                     uaofontlayout[0].name, uaofontlayout[1].name, missing_fallbacks.c_str());
    return 0;
}

} // namespace

// Everything a run makes is held at once, before it is written: a machine
// that cannot give that much ends the run with "out of memory".
int main(int argc, char** argv) { return toolshared::run_tool(run, argc, argv); }
