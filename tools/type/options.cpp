#include "tools/type/options.hpp"

#include <charconv>
#include <cstdint>
#include <limits>
#include <strings.h>

namespace typetool {

const char usage[] =
    "Usage: big5vga-type [OPTIONS] [FILE]\n"
    "Draws FILE (standard input when FILE is absent or -) on the 640x480 VGA\n"
    "screen with big5vga's own font files and text writers, one writer call a\n"
    "line, and saves the screen as PNG. A line that would reach below row 479\n"
    "starts a new screen; several screens are saved with -1, -2, ... before\n"
    "PATH's extension.\n"
    "\n"
    "  --dots 24|15         font set; lines 24 or 16 pixels apart     (24)\n"
    "  --writer mixed|wide  single- and double-byte characters mixed,\n"
    "                       or double-byte only                       (mixed)\n"
    "  --x N                left pixel of each line, -32768 to 32767  (0)\n"
    "  --y N                top pixel of each screen's first line,\n"
    "                       0 to 479                                  (0)\n"
    "  --gap N              pixels added to each advance,\n"
    "                       -32768 to 32767                           (0)\n"
    "  --colour N           colour 0 to 255; its low 4 bits show      (15)\n"
    "  --from big5|utf-8    input encoding; UTF-8 is converted to Big5, a\n"
    "                       character Big5 lacks becoming ?           (big5)\n"
    "  --drive-c DIR        host directory of drive C:, where et3/ holds\n"
    "                       the font files        ($BIG5VGA_DRIVE_C, else .)\n"
    "  -o, --output PATH    the PNG to write                          (screen.png)\n"
    "  --help               print this and exit\n"
    "\n"
    "Exit status: 0 when every screen is saved; 1 when a font file cannot be\n"
    "opened or a PNG cannot be written; 2 for a wrong option or an input that\n"
    "cannot be drawn (unreadable, a NUL byte, invalid UTF-8, a line longer\n"
    "than 32767 bytes). A run that fails saves no screen.\n";

namespace {

bool whole_number(const std::string& name, const std::string& text, long low, long high, long* value,
                  std::string* error)
{
    long parsed = 0;
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, parsed);
    if (text.empty() || failure != std::errc() || stop != end || parsed < low || parsed > high) {
        *error = name + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                 ", not '" + text + "'";
        return false;
    }
    *value = parsed;
    return true;
}

bool int16_option(const std::string& name, const std::string& text, long low, long high, std::int16_t* value,
                  std::string* error)
{
    long parsed;
    if (!whole_number(name, text, low, high, &parsed, error))
        return false;
    *value = static_cast<std::int16_t>(parsed);
    return true;
}

constexpr long int16_low = std::numeric_limits<std::int16_t>::min();
constexpr long int16_high = std::numeric_limits<std::int16_t>::max();

// One option with its value; false with *error when the value is wrong.
bool apply(const std::string& name, const std::string& value, Options* options, std::string* error)
{
    if (name == "--dots") {
        if (value == "24" || value == "15") {
            options->dots = value == "24" ? 24 : 15;
            return true;
        }
        *error = "--dots takes 24 or 15, not '" + value + "'";
        return false;
    }
    if (name == "--writer") {
        if (value == "mixed" || value == "wide") {
            options->writer = value == "mixed" ? Writer::mixed : Writer::wide;
            return true;
        }
        *error = "--writer takes mixed or wide, not '" + value + "'";
        return false;
    }
    if (name == "--from") {
        if (strcasecmp(value.c_str(), "big5") == 0) {
            options->from = Encoding::big5;
            return true;
        }
        if (strcasecmp(value.c_str(), "utf-8") == 0 || strcasecmp(value.c_str(), "utf8") == 0) {
            options->from = Encoding::utf8;
            return true;
        }
        *error = "--from takes big5 or utf-8, not '" + value + "'";
        return false;
    }
    if (name == "--x")
        return int16_option(name, value, int16_low, int16_high, &options->x, error);
    // Below 0 a screen's first line would vanish whole (nothing is drawn of a
    // strip whose top is off the screen), from 480 on every line would.
    if (name == "--y")
        return int16_option(name, value, 0, 479, &options->y, error);
    if (name == "--gap")
        return int16_option(name, value, int16_low, int16_high, &options->gap, error);
    if (name == "--colour") {
        long colour;
        if (!whole_number(name, value, 0, 255, &colour, error))
            return false;
        options->colour = static_cast<std::uint8_t>(colour);
        return true;
    }
    if (name == "--drive-c") {
        if (value.empty()) {
            *error = "--drive-c takes a directory, not an empty name";
            return false;
        }
        options->drive_c = value;
        return true;
    }
    // name is -o or --output
    if (value.empty()) {
        *error = name + " takes a file name, not an empty one";
        return false;
    }
    options->output = value;
    return true;
}

bool takes_value(const std::string& name)
{
    for (const char* known : {"--dots", "--writer", "--x", "--y", "--gap", "--colour", "--from", "--drive-c", "-o",
                              "--output"})
        if (name == known)
            return true;
    return false;
}

} // namespace

bool parse_options(const std::vector<std::string>& args, Options* options, std::string* error)
{
    bool have_input = false;
    bool options_end = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool is_file = options_end || arg == "-" || arg.empty() || arg[0] != '-';
        if (is_file) {
            if (have_input) {
                *error = "one input file at most, but both '" + options->input + "' and '" + arg + "' are given";
                return false;
            }
            if (arg.empty()) {
                *error = "an empty name is no input file";
                return false;
            }
            options->input = arg;
            have_input = true;
            continue;
        }
        if (arg == "--") {
            options_end = true;
            continue;
        }
        if (arg == "--help") {
            options->help = true;
            return true;
        }
        std::string name = arg;
        std::optional<std::string> value;
        if (const std::size_t equals = arg.find('='); arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        }
        if (!takes_value(name)) {
            *error = "unknown option '" + name + "' (see --help)";
            return false;
        }
        if (!value) {
            if (i + 1 == args.size()) {
                *error = "option '" + name + "' needs a value (see --help)";
                return false;
            }
            value = args[++i];
        }
        if (!apply(name, *value, options, error))
            return false;
    }
    return true;
}

} // namespace typetool
