/*
 * Turns the argument list into an Options in three steps. The shared parser splits the arguments
 * by the table of specs, a loop stores each option it found, and the last checks look at the
 * request as a whole. A failure at any step leaves one line in *error, and *options may then be
 * partly filled, so it is of use only after a true return.
 */
#include "tools/export/options.hpp"

#include "tools/shared/arguments.hpp"

namespace fontexport {

// The option names stand here, in the specs and in the loop of parse_options: a change to one
// needs the same change in the others.
const char usage[] =
    "Usage: big5vga-export [OPTIONS] [DIR]\n"
    "Reads the eight font files of DIR (STDFONT.24, SPCFONT.24, SPCFSUPP.24,\n"
    "ASCFONT.24, STDFONT.15, SPCFONT.15, SPCFSUPP.15, ASCFONT.15; names in any\n"
    "case) and writes them as BDF fonts, an OTB font, a preview sheet, or any of\n"
    "them. Without DIR, the et3 folder of drive C:, found as big5vga-type finds\n"
    "it: $BIG5VGA_DRIVE_C, else . when it holds et3/, else the installed fonts.\n"
    "\n"
    "  --bdf PREFIX         write PREFIX-24.bdf and PREFIX-15.bdf: every record\n"
    "                       that is not blank, encoded by its Unicode character\n"
    "  --otb PATH           write one OTB font of the sets, each glyph keeping\n"
    "                       its advance, made by fonttosfnt (xfonts-utils)\n"
    "  --sheet PNG          write a preview of every record, by code, blank ones\n"
    "                       marked\n"
    "  --dots 24|15         read and write that set alone                (both)\n"
    "  --double-byte-first  a character that both a single-byte and a double-byte\n"
    "                       record stand for (box drawing, some symbols) takes\n"
    "                       the double-byte glyph, as a CJK terminal wants;\n"
    "                       without it, the single-byte one\n"
    "  --quiet              no counts on standard error; errors are still said\n"
    "  -h, --help           print this and exit\n"
    "  --version            print the version and exit\n"
    "\n"
    "For each file written, standard error says how many glyphs it holds and\n"
    "how many records were left out: blank, unmapped (the code stands for no\n"
    "Unicode character) and duplicate (an earlier record had that character).\n"
    "\n"
    "Exit status: 0 when everything is written; 1 when a font file cannot be\n"
    "read, fonttosfnt fails or an output cannot be written (nothing is written\n"
    "then); 2 for a wrong option.\n";

bool parse_options(const std::vector<std::string>& args, Options* options, std::string* error)
{
    // The last field says whether the option takes a value.
    static constexpr toolshared::OptionSpec specs[] = {
        {"--bdf", "", true},
        {"--otb", "", true},
        {"--sheet", "", true},
        {"--dots", "", true},
        {"--double-byte-first", "", false},
        {"--quiet", "", false},
    };
    const std::optional<toolshared::Arguments> parsed = toolshared::parse_arguments(args, specs, error);
    if (!parsed)
        return false;
    // Help and version return before the checks below, so that --help alone is not refused for
    // naming no output.
    options->help = parsed->help;
    options->version = parsed->version;
    if (options->help || options->version)
        return true;
    // Options are stored in the order listed, so a later value replaces an earlier one of the same
    // name.
    for (const toolshared::GivenOption& given : parsed->options) {
        // The order of the branches matters. The two flags come first, as they have no value to
        // check. Then the output options have their value checked, and one that passes goes on to
        // the branch that stores it.
        if (given.name == "--quiet") {
            options->quiet = true;
        } else if (given.name == "--double-byte-first") {
            options->double_byte_first = true;
        } else if (given.name != "--dots" &&
                   !toolshared::has_value(given, given.name == "--bdf" ? "a prefix" : "a file name", error)) {
            return false;
        } else if (given.name == "--bdf") {
            options->bdf = given.value;
        } else if (given.name == "--otb") {
            options->otb = given.value;
        } else if (given.name == "--sheet") {
            options->sheet = given.value;
        } else if (!toolshared::word_option(given.spelled, given.value, {{"24", 24}, {"15", 15}}, &options->dots,
                                            error)) {
            // Only --dots reaches this last branch: a name added to the specs without a branch of
            // its own would be read as a dot size.
            return false;
        }
    }
    if (parsed->operands.size() > 1) {
        *error = "more than one DIR given";
        return false;
    }
    // At least one output is required, so --dots 24 alone is refused.
    if (options->bdf.empty() && options->otb.empty() && options->sheet.empty()) {
        *error = "nothing to write: give --bdf PREFIX, --otb PATH, --sheet PNG or more of them";
        return false;
    }
    // An empty options->dir means the folder of drive C:, so an empty DIR, as from an unset shell
    // variable, must not pass for none given.
    if (!parsed->operands.empty() && parsed->operands[0].empty()) {
        *error = "DIR is empty";
        return false;
    }
    if (!parsed->operands.empty())
        options->dir = parsed->operands[0];
    return true;
}

} // namespace fontexport
