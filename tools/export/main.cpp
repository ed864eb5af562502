// big5vga-export: writes any set of the eight font files as BDF fonts and
// a preview sheet. See usage in options.cpp.
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/report.hpp"
#include "platform/wholefile.hpp"
#include "tools/export/bdf.hpp"
#include "tools/export/fontdir.hpp"
#include "tools/export/options.hpp"
#include "tools/export/sheet.hpp"
#include "tools/export/unicodemap.hpp"

using namespace fontexport;

namespace {

// The last name of a path: what the family of PREFIX's fonts is called.
std::string lastname(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool write(const std::string& path, std::span<const std::uint8_t> bytes)
{
    std::string error;
    if (platform::write_whole_file(path, bytes, &error))
        return true;
    platform::report("cannot write %s", error.c_str());
    return false;
}

} // namespace

// The outputs are checked and everything is read before anything is
// written: a font file that cannot be read, or an output that cannot be
// made, leaves no output at all.
int main(int argc, char** argv)
{
    Options options;
    std::string error;
    if (!parse_options(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
        platform::report("%s (try --help)", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (options.version) {
        std::puts("big5vga-export 1.0");
        return 0;
    }

    std::vector<std::string> outputs;
    for (const int dots : {24, 15})
        if (!options.bdf.empty() && (options.dots == 0 || options.dots == dots))
            outputs.push_back(options.bdf + "-" + std::to_string(dots) + ".bdf");
    if (!options.sheet.empty())
        outputs.push_back(options.sheet);
    for (const std::string& path : outputs)
        if (!platform::check_output_place(path, &error)) {
            platform::report("cannot write %s", error.c_str());
            return 1;
        }

    std::unique_ptr<UnicodeMap> map;
    if (!options.bdf.empty() && !(map = UnicodeMap::open(&error))) {
        platform::report("%s", error.c_str());
        return 1;
    }
    std::vector<SourceSet> sets;
    for (const int dots : {24, 15}) {
        if (options.dots != 0 && options.dots != dots)
            continue;
        sets.emplace_back();
        if (!readset(options.dir, dots, &sets.back(), &error)) {
            platform::report("cannot read %s", error.c_str());
            return 1;
        }
    }

    if (!options.bdf.empty()) {
        const std::string family = familyname(lastname(options.bdf));
        for (const SourceSet& set : sets) {
            const SetGlyphs glyphs = collectglyphs(set, *map);
            const std::string text = bdftext(glyphs, set, family);
            const std::string path = options.bdf + "-" + std::to_string(set.dots) + ".bdf";
            if (!write(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())))
                return 1;
            std::fprintf(stderr, "%s: %zu glyphs; left out %d blank, %d unmapped, %d duplicate\n", path.c_str(),
                         glyphs.glyphs.size(), glyphs.blank, glyphs.unmapped, glyphs.duplicate);
        }
    }
    if (!options.sheet.empty()) {
        const SourceSet* set24 = nullptr;
        const SourceSet* set15 = nullptr;
        for (const SourceSet& set : sets)
            (set.dots == 24 ? set24 : set15) = &set;
        const Sheet sheet = makesheet(set24, set15, &error);
        if (sheet.png.empty()) {
            platform::report("cannot make the preview sheet %s: %s", options.sheet.c_str(), error.c_str());
            return 1;
        }
        if (!write(options.sheet, sheet.png))
            return 1;
        std::fprintf(stderr, "%s: %d records, %d of them blank\n", options.sheet.c_str(), sheet.records, sheet.blank);
    }
    return 0;
}
