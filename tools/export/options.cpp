#include "tools/export/options.hpp"

#include "tools/shared/arguments.hpp"

namespace fontexport {

const char usage[] =
    "Usage: big5vga-export [OPTIONS] DIR\n"
    "Reads the eight font files of DIR (STDFONT.24, SPCFONT.24, SPCFSUPP.24,\n"
    "ASCFONT.24, STDFONT.15, SPCFONT.15, SPCFSUPP.15, ASCFONT.15; names in any\n"
    "case) and writes them as BDF fonts, a preview sheet, or both.\n"
    "\n"
    "  --bdf PREFIX   write PREFIX-24.bdf and PREFIX-15.bdf: every record that\n"
    "                 is not blank, encoded by its Unicode character\n"
    "  --sheet PNG    write a preview of every record, by code, blank ones marked\n"
    "  --dots 24|15   read and write that set alone                (both)\n"
    "  --quiet        no counts on standard error; errors are still said\n"
    "  -h, --help     print this and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "For each file written, standard error says how many glyphs it holds and\n"
    "how many records were left out: blank, unmapped (the code stands for no\n"
    "Unicode character) and duplicate (an earlier record had that character).\n"
    "\n"
    "Exit status: 0 when everything is written; 1 when a font file cannot be\n"
    "read or an output cannot be written (nothing is written then); 2 for a\n"
    "wrong option.\n";

bool parse_options(const std::vector<std::string>& args, Options* options, std::string* error)
{
    static constexpr toolshared::OptionSpec specs[] = {
        {"--bdf", "", true},
        {"--sheet", "", true},
        {"--dots", "", true},
        {"--quiet", "", false},
    };
    const std::optional<toolshared::Arguments> parsed = toolshared::parse_arguments(args, specs, error);
    if (!parsed)
        return false;
    options->help = parsed->help;
    options->version = parsed->version;
    if (options->help || options->version)
        return true;
    for (const toolshared::GivenOption& given : parsed->options) {
        if (given.name == "--quiet") {
            options->quiet = true;
        } else if (given.value.empty()) {
            *error = given.spelled + " needs a value, not an empty one";
            return false;
        } else if (given.name == "--bdf") {
            options->bdf = given.value;
        } else if (given.name == "--sheet") {
            options->sheet = given.value;
        } else if (given.value == "24" || given.value == "15") {
            options->dots = given.value == "24" ? 24 : 15;
        } else {
            *error = given.spelled + " takes 24 or 15, not '" + given.value + "'";
            return false;
        }
    }
    if (parsed->operands.size() != 1) {
        *error = parsed->operands.empty() ? "no DIR given" : "more than one DIR given";
        return false;
    }
    if (options->bdf.empty() && options->sheet.empty()) {
        *error = "nothing to write: give --bdf PREFIX, --sheet PNG or both";
        return false;
    }
    options->dir = parsed->operands[0];
    return true;
}

} // namespace fontexport
