/*
 * Turns the command line into an Options. parse_options gives the shared parser a table of the
 * options that this tool knows, copies what was given over the defaults already in the Options,
 * and then requires exactly one operand, the output directory. usage is written by hand and not
 * made from that table, so an option added to one needs adding to the other.
 */
#include "tools/mkfont/options.hpp"

#include "tools/shared/arguments.hpp"

namespace mkfont {

std::string usage()
{
    // The first literal is made a std::string so that + joins text; the defaults are plain char
    // pointers, which cannot be added to a literal.
    return std::string("Usage: big5vga-mkfont [OPTIONS] OUTDIR\n"
                       "Writes the eight font files STDFONT.24, SPCFONT.24, SPCFSUPP.24, ASCFONT.24,\n"
                       "STDFONT.15, SPCFONT.15, SPCFSUPP.15 and ASCFONT.15 into the directory OUTDIR,\n"
                       "drawn from installed fonts, and says on standard error how many records of\n"
                       "each got a glyph.\n"
                       "\n"
                       "  --cjk FONT     double-byte glyphs (default: \"") +
           default_cjk_font + "\")\n" +
           "  --single FONT  single-byte glyphs, code page 437 (default: \"" + default_single_font + "\")\n" +
           "  --sheet PNG    also write a preview sheet of every glyph, by code\n"
           "  --quiet        no progress bar and no table; errors are still said\n"
           "  -h, --help     print this and exit\n"
           "  --version      print the version and exit\n"
           "\n"
           "FONT is a font file or a fontconfig pattern; \":N\" at its end picks face N\n"
           "of a collection (\"/usr/share/fonts/truetype/arphic/uming.ttc:2\").\n"
           "\n"
           "Exit status: 0 when the files are written; 1 when a font cannot be found or\n"
           "read or a file cannot be written; 2 for a wrong option.\n";
}

bool parse_options(const std::vector<std::string>& args, Options* options, std::string* error)
{
    static constexpr toolshared::OptionSpec specs[] = {
        {"--cjk", "", true},
        {"--single", "", true},
        {"--sheet", "", true},
        {"--quiet", "", false},
    };
    const std::optional<toolshared::Arguments> parsed = toolshared::parse_arguments(args, specs, error);
    if (!parsed)
        return false;
    options->help = parsed->help;
    options->version = parsed->version;
    // Stop before the operand check, so that --help works with no OUTDIR. The font, sheet and
    // outdir fields keep their defaults then.
    if (options->help || options->version)
        return true;
    // Options apply in the order given, so the last one wins: --cjk A --cjk B leaves B. If a later
    // one is wrong, the earlier ones are already stored in *options.
    for (const toolshared::GivenOption& given : parsed->options) {
        if (given.name == "--quiet") {
            options->quiet = true;
            continue;
        }
        // The parser lets "--sheet=" through with an empty value. Stored, it would read as "no
        // preview sheet", so empty values are refused here.
        if (!toolshared::has_value(given, given.name == "--sheet" ? "a file name" : "a font", error))
            return false;
        (given.name == "--cjk"      ? options->cjk
         : given.name == "--single" ? options->single
                                    : options->sheet) = given.value;
    }
    if (parsed->operands.size() != 1) {
        *error = parsed->operands.empty() ? "no OUTDIR given" : "more than one OUTDIR given";
        return false;
    }
    options->outdir = parsed->operands[0];
    return true;
}

} // namespace mkfont
