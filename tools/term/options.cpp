#include "tools/term/options.hpp"

#include <array>
#include <cstdint>
#include <string_view>

#include "text/quote.hpp"
#include "tools/shared/arguments.hpp"

namespace termtool {

const char usage[] = "Usage: big5vga-term [OPTIONS] [--] [COMMAND [ARG...]]\n"
                     "       big5vga-term [OPTIONS] --play FILE [--baud N]\n"
                     "Runs COMMAND ($SHELL, else /bin/sh) in an 80x24 pseudo-terminal with\n"
                     "TERM=screen and shows its screen on the 640x480 VGA screen, drawn with\n"
                     "big5vga's own 15-dot font files, in a window: a terminal for Big5 BBSes\n"
                     "reached with ssh or telnet (big5vga-term ssh USER@HOST).\n"
                     "\n"
                     "  --encoding big5|utf-8|cp437\n"
                     "                       what the command's bytes are; UTF-8 is shown\n"
                     "                       through Big5 (a character Big5 lacks as ?), CP437\n"
                     "                       one single-byte glyph a byte; typed text is sent\n"
                     "                       in the same encoding                      (big5)\n"
                     "  --backspace 127|8    the byte Backspace sends, and the pty's erase\n"
                     "                       character                                 (127)\n"
                     "  --snapshot PATH      save the screen as PNG when the command ends\n"
                     "  --play FILE          show FILE (art, a session recorded by script; -\n"
                     "                       for standard input) as it is read, instead of\n"
                     "                       running a command, then wait for a key\n"
                     "  --baud N             --play: as if over a modem of N bits a second,\n"
                     "                       10 a byte; 0 shows it at once             (0)\n"
                     "  --dbcs-keys          Backspace and Left over a double-byte character\n"
                     "                       before the cursor, Delete and Right over one\n"
                     "                       the cursor stands on, are sent twice, for\n"
                     "                       servers that count bytes\n"
                     "  --drive-c DIR        host directory of drive C:, where et3/ holds\n"
                     "                       the font files (default: $BIG5VGA_DRIVE_C, else\n"
                     "                       . when it holds et3/, else the fonts built or\n"
                     "                       installed beside the program)\n"
                     "  --escape-key ^X      the control key a colour paste sends for each\n"
                     "                       ESC, ^A to ^Z                              (^U)\n"
                     "  -h, --help           print this and exit\n"
                     "  --version            print the version and exit\n"
                     "\n"
                     "Keys: typed text and the input method's text in the encoding; Enter CR,\n"
                     "Backspace as --backspace, arrows ESC[A..ESC[D (ESC OA..ESC OD in the\n"
                     "application cursor mode), Home ESC[1~, Insert ESC[2~, Delete ESC[3~,\n"
                     "End ESC[4~, PgUp ESC[5~, PgDn ESC[6~, F1-F4 ESC OP..ESC OS, F5-F12\n"
                     "ESC[15~..ESC[24~, Shift+Tab ESC[Z; Alt+key ESC then the key, Ctrl+letter\n"
                     "its control byte. Alt+Enter switches full screen. Shift+PgUp/Shift+PgDn\n"
                     "page through the lines that scrolled off. Dragging with the left button\n"
                     "copies to the clipboard and the primary selection, Ctrl+drag with its\n"
                     "colours as ESC[...m sequences; Shift+Insert pastes the clipboard, the\n"
                     "middle button the primary selection (escape sequences left out);\n"
                     "Ctrl+Shift+Insert pastes colour text for a BBS editor, each ESC sent as\n"
                     "--escape-key. Ctrl+click on a URL opens it with xdg-open. Programs that\n"
                     "ask for the mouse (modes 9, 1000, 1002, 1003; 1006, 1015) get its\n"
                     "reports; Shift with the mouse is then the terminal's own. The wheel\n"
                     "scrolls back, or sends Up and Down on the alternate screen.\n"
                     "When the command ends, Enter runs it again on the same screen; any\n"
                     "other key ends.\n"
                     "\n"
                     "Without a desktop (or with BIG5VGA_VIDEO=headless) standard input is\n"
                     "passed to the command as it is, its end as the end-of-file character\n"
                     "(again after each quiet second in canonical mode, at most three times),\n"
                     "and with BIG5VGA_SNAPSHOTS set the screen is saved as screen-N.png each\n"
                     "time it has been still for half a second.\n"
                     "\n"
                     "Exit status: the command's, 128+N when signal N ended it; 127 when it\n"
                     "cannot be run; 1 when a font file cannot be opened or no pseudo-terminal\n"
                     "can be had; 2 for a usage error.\n";

const char* encoding_label(Encoding encoding)
{
    switch (encoding) {
    case Encoding::big5: return "Big5";
    case Encoding::utf8: return "UTF-8";
    case Encoding::cp437: return "CP437";
    }
    // Reached only by a value outside the enumerators. With no default label in the switch, a
    // compiler can warn when a new encoding has no case.
    return "";
}

namespace {

constexpr std::array<toolshared::OptionSpec, 8> specs{{
    {"--escape-key", "", true},
    {"--encoding", "", true},
    {"--backspace", "", true},
    {"--snapshot", "", true},
    {"--play", "", true},
    {"--baud", "", true},
    {"--drive-c", "", true},
    {"--dbcs-keys", "", false},
}};

// The whole word must match: --baud is followed by a value, while --baud=300 is not equal to the
// name and makes the scan skip nothing.
bool takes_value(std::string_view arg)
{
    for (const auto& spec : specs)
        if (spec.takes_value && arg == spec.name)
            return true;
    return false;
}

} // namespace

bool parse_options(const std::vector<std::string>& args, Options* options, std::string* error)
{
    // Where the command begins: the first operand, or what follows --.
    std::size_t command = args.size();
    std::size_t options_end = args.size();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            options_end = i + 1;
            command = i + 1;
            break;
        }
        if (arg.size() < 2 || arg[0] != '-') {
            options_end = command = i;
            break;
        }
        if (takes_value(arg))
            ++i;
    }
    const std::vector<std::string> own(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(options_end));
    const auto parsed = toolshared::parse_arguments(own, specs, error);
    if (!parsed)
        return false;
    options->help = parsed->help;
    options->version = parsed->version;
    if (options->help || options->version)
        return true;
    options->command.assign(args.begin() + static_cast<std::ptrdiff_t>(command), args.end());

    for (const auto& given : parsed->options) {
        const std::string& value = given.value;
        const bool names_place = given.name == "--snapshot" || given.name == "--play" || given.name == "--drive-c";
        if (names_place && !toolshared::has_value(given, given.name == "--drive-c" ? "a directory" : "a file name",
                                                  error))
            return false;
        if (given.name == "--encoding") {
            if (!toolshared::word_option(given.name, value,
                                         {{"big5", Encoding::big5},
                                          {"utf-8", Encoding::utf8},
                                          {"utf8", Encoding::utf8, false},
                                          {"cp437", Encoding::cp437}},
                                         &options->encoding, error))
                return false;
        } else if (given.name == "--backspace") {
            if (!toolshared::word_option(given.name, value, {{"127", std::uint8_t{0x7F}}, {"8", std::uint8_t{0x08}}},
                                         &options->backspace, error))
                return false;
        } else if (given.name == "--snapshot") {
            options->snapshot = value;
        } else if (given.name == "--play") {
            options->play = value;
        } else if (given.name == "--baud") {
            if (!toolshared::whole_number("--baud", value, 0, 100000000, &options->baud, error))
                return false;
        } else if (given.name == "--drive-c") {
            options->drive_c = value;
        } else if (given.name == "--escape-key") {
            // ^A to ^Z: never ESC itself, which would end a bracketed
            // paste early.
            const bool control = value.size() == 2 && value[0] == '^' &&
                                 ((value[1] >= 'A' && value[1] <= 'Z') || (value[1] >= 'a' && value[1] <= 'z'));
            if (!control) {
                *error = "--escape-key takes ^A to ^Z, not " + platform::quoted(value);
                return false;
            }
            options->escape_key = static_cast<char>((value[1] & 0x1F));
        } else if (given.name == "--dbcs-keys") {
            options->dbcs_keys = true;
        }
    }
    if (options->play && !options->command.empty()) {
        *error = "--play shows a file and runs no command, but '" + options->command.front() + "' was given";
        return false;
    }
    if (options->baud != 0 && !options->play) {
        *error = "--baud is for --play";
        return false;
    }
    return true;
}

} // namespace termtool
