// big5vga-export: writes any set of the eight font files as BDF fonts, an
// OTB font and a preview sheet. See usage in options.cpp.
#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/files/dosfile.hpp"
#include "platform/files/wholefile.hpp"
#include "text/quote.hpp"
#include "tools/export/bdf.hpp"
#include "tools/export/fontdir.hpp"
#include "tools/export/options.hpp"
#include "tools/export/otb.hpp"
#include "tools/export/sfnt.hpp"
#include "tools/export/sheet.hpp"
#include "tools/export/unicodemap.hpp"
#include "tools/shared/arguments.hpp"

using namespace fontexport;

namespace {

// The last name of a path: what the family of PREFIX's fonts is called.
std::string last_name(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The family of the fonts written: PREFIX's last name, else the OTB's
// without its ".otb".
std::string family_of(const Options& options)
{
    if (!options.bdf.empty())
        return family_name(last_name(options.bdf));
    std::string name = last_name(options.otb);
    if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".otb") == 0)
        name.erase(name.size() - 4);
    return family_name(name);
}

// One file to write, made in full before any is written, and its line for
// standard error.
struct Output {
    std::string path;
    std::vector<std::uint8_t> bytes;
    std::string note;
};

// The note of an OTB: its characters and sizes, and those of the fonts
// given that fonttosfnt left out (it holds none beyond U+FFFF).
std::string otb_note(const std::string& path, const std::vector<SetGlyphs>& sets, const std::vector<std::uint8_t>& otb)
{
    std::set<char32_t> characters;
    std::string sizes;
    for (const SetGlyphs& set : sets) {
        for (const Glyph& g : set.glyphs)
            characters.insert(g.character);
        sizes += (sizes.empty() ? "" : " and ") + std::to_string(set_metrics(set.dots).pixel_size);
    }
    const std::vector<char32_t> lost = unmapped_characters(otb, {characters.begin(), characters.end()});
    std::string note = platform::quoted(path) + ": " + std::to_string(characters.size() - lost.size()) +
                       " characters at " + sizes + " pixels; fonttosfnt left out " + std::to_string(lost.size());
    char code[16];
    for (std::size_t i = 0; i < lost.size() && i < 8; ++i) {
        std::snprintf(code, sizeof code, "%sU+%04X", i ? " " : ": ", static_cast<unsigned>(lost[i]));
        note += code;
    }
    return note + (lost.size() > 8 ? " ..." : "");
}

// The outputs are checked, the files read and every output made before
// anything is written: a font file that cannot be read, or an output that
// cannot be made or written, leaves every path as it was.
int run(int argc, char** argv)
{
    Options options;
    if (const std::optional<int> status = toolshared::read_options(argc, argv, parse_options, usage, &options))
        return *status;
    std::string error;

    std::vector<int> sets;
    for (const int dots : {24, 15})
        if (options.dots == 0 || options.dots == dots)
            sets.push_back(dots);
    const auto bdf_path = [&](int dots) { return options.bdf + "-" + std::to_string(dots) + ".bdf"; };
    std::vector<std::string> places;
    for (const int dots : sets)
        if (!options.bdf.empty())
            places.push_back(bdf_path(dots));
    for (const std::string* place : {&options.otb, &options.sheet})
        if (!place->empty())
            places.push_back(*place);
    if (!platform::check_output_places(places, &error))
        return toolshared::failure("cannot write " + error);
    std::string fonttosfnt;
    if (!options.otb.empty() && (fonttosfnt = find_fonttosfnt()).empty())
        return toolshared::failure(no_fonttosfnt);

    // Without DIR, the font folder of drive C:, where big5vga-type reads.
    std::string dir = options.dir;
    if (dir.empty() && !doshostpath("c:\\et3", &dir, &error))
        return toolshared::failure("cannot read " + error);

    std::unique_ptr<UnicodeMap> map;
    if ((!options.bdf.empty() || !options.otb.empty()) && !(map = UnicodeMap::open(&error)))
        return toolshared::failure(error);
    std::vector<SourceSet> read(sets.size());
    for (std::size_t i = 0; i < sets.size(); ++i)
        if (!read_set(dir, sets[i], &read[i], &error))
            return toolshared::failure("cannot read " + error);

    std::vector<Output> outputs;
    if (map) {
        const std::string family = family_of(options);
        std::vector<SetGlyphs> glyphs;
        std::vector<std::string> texts;
        for (const SourceSet& set : read) {
            glyphs.push_back(collect_glyphs(set, *map, options.double_byte_first));
            texts.push_back(bdf_text(glyphs.back(), set, family));
        }
        for (std::size_t i = 0; i < read.size() && !options.bdf.empty(); ++i) {
            const SetGlyphs& g = glyphs[i];
            Output o{bdf_path(read[i].dots), std::vector<std::uint8_t>(texts[i].begin(), texts[i].end()), {}};
            o.note = platform::quoted(o.path) + ": " + std::to_string(g.glyphs.size()) + " glyphs; left out " +
                     std::to_string(g.blank) + " blank, " + std::to_string(g.unmapped) + " unmapped, " +
                     std::to_string(g.duplicate) + " duplicate";
            outputs.push_back(std::move(o));
        }
        if (!options.otb.empty()) {
            std::vector<std::uint8_t> otb = make_otb(fonttosfnt, texts, &error);
            if (otb.empty())
                return toolshared::failure("cannot make the OTB font " + platform::quoted(options.otb) + ": " + error);
            std::string note = otb_note(options.otb, glyphs, otb);
            outputs.push_back({options.otb, std::move(otb), std::move(note)});
        }
    }
    if (!options.sheet.empty()) {
        const SourceSet* set24 = nullptr;
        const SourceSet* set15 = nullptr;
        for (const SourceSet& set : read)
            (set.dots == 24 ? set24 : set15) = &set;
        Sheet sheet = make_sheet(set24, set15, &error);
        if (sheet.png.empty())
            return toolshared::failure("cannot make the preview sheet " + platform::quoted(options.sheet) + ": " +
                                       error);
        outputs.push_back({options.sheet, std::move(sheet.png),
                           platform::quoted(options.sheet) + ": " + std::to_string(sheet.records) + " records, " +
                               std::to_string(sheet.blank) + " of them blank"});
    }

    // All or nothing: a sheet that cannot be written takes the fonts
    // written before it back.
    platform::OutputRun written;
    for (const Output& o : outputs)
        if (!written.write(o.path, o.bytes, &error))
            return toolshared::failure("cannot write " + error);
    written.keep();
    if (!options.quiet)
        for (const Output& o : outputs)
            std::fprintf(stderr, "%s\n", o.note.c_str());
    return 0;
}

} // namespace

// Everything a run makes is held at once, before it is written: a machine
// that cannot give that much ends the run with "out of memory".
int main(int argc, char** argv) { return toolshared::run_tool(run, argc, argv); }
