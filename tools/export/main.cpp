// big5vga-export: writes any set of the eight font files as BDF fonts and
// a preview sheet. See usage in options.cpp.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/report.hpp"
#include "tools/export/bdf.hpp"
#include "tools/export/fontdir.hpp"
#include "tools/export/options.hpp"
#include "tools/export/sheet.hpp"
#include "tools/export/unicodemap.hpp"
#include "tools/mkfont/outfile.hpp"

using namespace fontexport;

namespace {

// The last name of a path: what the family of PREFIX's fonts is called.
std::string lastname(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool write(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::string error;
    if (mkfont::writewhole(path, bytes, &error))
        return true;
    platform::report("cannot write %s", error.c_str());
    return false;
}

} // namespace

// Everything is read before anything is written: a font file that cannot
// be read leaves no output at all.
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
            if (!write(path, std::vector<std::uint8_t>(text.begin(), text.end())))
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
        int records = 0, blank = 0;
        const std::vector<std::uint8_t> png = sheetpng(set24, set15, &records, &blank);
        if (png.empty()) {
            platform::report("cannot make the preview sheet %s", options.sheet.c_str());
            return 1;
        }
        if (!write(options.sheet, png))
            return 1;
        std::fprintf(stderr, "%s: %d records, %d of them blank\n", options.sheet.c_str(), records, blank);
    }
    return 0;
}
