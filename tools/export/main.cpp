// big5vga-export: writes any set of the eight font files as BDF fonts and
// a preview sheet. See usage in options.cpp.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/quote.hpp"
#include "platform/wholefile.hpp"
#include "tools/export/bdf.hpp"
#include "tools/export/fontdir.hpp"
#include "tools/export/options.hpp"
#include "tools/export/sheet.hpp"
#include "tools/export/unicodemap.hpp"
#include "tools/shared/arguments.hpp"

using namespace fontexport;

namespace {

// The last name of a path: what the family of PREFIX's fonts is called.
std::string lastname(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One file to write, made in full before any is written, and its line for
// standard error.
struct Output {
    std::string path;
    std::vector<std::uint8_t> bytes;
    std::string note;
};

// The outputs are checked, the files read and every output made before
// anything is written: a font file that cannot be read, or an output that
// cannot be made or written, leaves every path as it was.
int run(int argc, char** argv)
{
    Options options;
    std::string error;
    if (!parse_options(std::vector<std::string>(argv + 1, argv + argc), &options, &error))
        return toolshared::usage_error(error);
    if (options.help)
        return toolshared::print_text(usage);
    if (options.version)
        return toolshared::print_text(toolshared::version_text());

    std::vector<int> sets;
    for (const int dots : {24, 15})
        if (options.dots == 0 || options.dots == dots)
            sets.push_back(dots);
    const auto bdfpath = [&](int dots) { return options.bdf + "-" + std::to_string(dots) + ".bdf"; };
    std::vector<std::string> places;
    for (const int dots : sets)
        if (!options.bdf.empty())
            places.push_back(bdfpath(dots));
    if (!options.sheet.empty())
        places.push_back(options.sheet);
    if (!platform::check_output_places(places, &error))
        return toolshared::failure("cannot write " + error);

    std::unique_ptr<UnicodeMap> map;
    if (!options.bdf.empty() && !(map = UnicodeMap::open(&error)))
        return toolshared::failure(error);
    std::vector<SourceSet> read(sets.size());
    for (std::size_t i = 0; i < sets.size(); ++i)
        if (!readset(options.dir, sets[i], &read[i], &error))
            return toolshared::failure("cannot read " + error);

    std::vector<Output> outputs;
    if (!options.bdf.empty()) {
        const std::string family = familyname(lastname(options.bdf));
        for (const SourceSet& set : read) {
            const SetGlyphs glyphs = collectglyphs(set, *map);
            const std::string text = bdftext(glyphs, set, family);
            Output o{bdfpath(set.dots), std::vector<std::uint8_t>(text.begin(), text.end()), {}};
            o.note = platform::quoted(o.path) + ": " + std::to_string(glyphs.glyphs.size()) + " glyphs; left out " +
                     std::to_string(glyphs.blank) + " blank, " + std::to_string(glyphs.unmapped) + " unmapped, " +
                     std::to_string(glyphs.duplicate) + " duplicate";
            outputs.push_back(std::move(o));
        }
    }
    if (!options.sheet.empty()) {
        const SourceSet* set24 = nullptr;
        const SourceSet* set15 = nullptr;
        for (const SourceSet& set : read)
            (set.dots == 24 ? set24 : set15) = &set;
        Sheet sheet = makesheet(set24, set15, &error);
        if (sheet.png.empty())
            return toolshared::failure("cannot make the preview sheet " + platform::quoted(options.sheet) + ": " + error);
        outputs.push_back({options.sheet, std::move(sheet.png),
                           platform::quoted(options.sheet) + ": " + std::to_string(sheet.records) + " records, " +
                               std::to_string(sheet.blank) + " of them blank"});
    }

    // All or nothing: a sheet that cannot be written takes the BDF fonts
    // written before it back.
    platform::OutputRun run;
    for (const Output& o : outputs)
        if (!run.write(o.path, o.bytes, &error))
            return toolshared::failure("cannot write " + error);
    run.keep();
    if (!options.quiet)
        for (const Output& o : outputs)
            std::fprintf(stderr, "%s\n", o.note.c_str());
    return 0;
}

} // namespace

// Everything a run makes is held at once, before it is written: a machine
// that cannot give that much ends the run with "out of memory".
int main(int argc, char** argv) { return toolshared::run_tool(run, argc, argv); }
