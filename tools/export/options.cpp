#include "tools/export/options.hpp"

namespace fontexport {

const char usage[] =
    "Usage: big5vga-export [--bdf PREFIX] [--sheet PNG] [--dots 24|15] DIR\n"
    "Reads the eight font files of DIR (STDFONT.24, SPCFONT.24, SPCFSUPP.24,\n"
    "ASCFONT.24, STDFONT.15, SPCFONT.15, SPCFSUPP.15, ASCFONT.15; names in any\n"
    "case) and writes them as BDF fonts, a preview sheet, or both.\n"
    "\n"
    "  --bdf PREFIX   write PREFIX-24.bdf and PREFIX-15.bdf: every record that\n"
    "                 is not blank, encoded by its Unicode character\n"
    "  --sheet PNG    write a preview of every record, by code, blank ones marked\n"
    "  --dots 24|15   read and write that set alone                (both)\n"
    "  -h, --help     print this and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "For each file written, standard error says how many glyphs it holds and\n"
    "how many records were left out: blank, unmapped (the code stands for no\n"
    "Unicode character) and duplicate (a lower code had that character).\n"
    "Exit status: 0 when everything is written; 1 when a font file cannot be\n"
    "read or an output cannot be written; 2 for a wrong option.\n";

bool parse_options(const std::vector<std::string>& args, Options* options, std::string* error)
{
    std::vector<std::string> operands;
    bool onlyoperands = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (onlyoperands || a.size() < 2 || a[0] != '-') {
            operands.push_back(a);
            continue;
        }
        if (a == "--") {
            onlyoperands = true;
            continue;
        }
        if (a == "-h" || a == "--help") {
            options->help = true;
            return true;
        }
        if (a == "--version") {
            options->version = true;
            return true;
        }
        const std::size_t equals = a.find('=');
        const std::string name = a.substr(0, equals);
        if (name != "--bdf" && name != "--sheet" && name != "--dots") {
            *error = "unknown option " + name;
            return false;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = a.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            *error = name + " needs a value";
            return false;
        }
        if (value.empty()) {
            *error = name + " needs a value";
            return false;
        }
        if (name == "--bdf") {
            options->bdf = value;
        } else if (name == "--sheet") {
            options->sheet = value;
        } else if (value == "24" || value == "15") {
            options->dots = value == "24" ? 24 : 15;
        } else {
            *error = "--dots takes 24 or 15, not '" + value + "'";
            return false;
        }
    }
    if (operands.size() != 1) {
        *error = operands.empty() ? "no DIR given" : "more than one DIR given";
        return false;
    }
    if (options->bdf.empty() && options->sheet.empty()) {
        *error = "nothing to write: give --bdf PREFIX, --sheet PNG or both";
        return false;
    }
    options->dir = operands[0];
    return true;
}

} // namespace fontexport
