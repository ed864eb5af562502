/*
 * Turns the command line into a filled-in Options for the drawing program, and holds the help text
 * that describes it. The words are first split against a table of known options, then each given
 * option is checked by itself and stored in the order given. Only after that are the options held
 * against each other, because --ansi changes which ones are allowed and what some defaults are,
 * and it may stand anywhere on the line. The input file's name comes last. The first problem found
 * ends the work with false and a one-line message.
 */
#include "tools/type/options.hpp"

#include <limits>

#include "tools/shared/arguments.hpp"

namespace typetool {

// The ranges, defaults and accepted words in this text are written by hand. The ranges and words
// are enforced in apply() and the --ansi defaults are set in parse_options(), so a change in
// either place must be repeated here.
const char usage[] = "Usage: big5vga-type [OPTIONS] [FILE]\n"
                     "Draws FILE (standard input when FILE is absent or -) on the 640x480 VGA\n"
                     "screen with big5vga's own font files and text writers, one writer call a\n"
                     "line, and saves the screen as PNG. A line that would reach below row 479\n"
                     "starts a new screen; --y places the first line of every screen.\n"
                     "\n"
                     "  --dots 24|15         font set; lines 24 or 16 pixels apart     (24)\n"
                     "  --writer mixed|wide  single- and double-byte characters mixed,\n"
                     "                       or double-byte only                       (mixed)\n"
                     "  --x N                left pixel of each line, -32768 to 32767  (0)\n"
                     "  --y N                top pixel of the first line of every\n"
                     "                       screen, 0 to 479                          (0)\n"
                     "  --gap N              pixels added to each advance,\n"
                     "                       -32768 to 32767                           (0)\n"
                     "  --leading N          pixels added between lines, 0 to 479      (0)\n"
                     "  --tabs N             tab stops every N half-width cells, 0 to\n"
                     "                       100; 0 draws the tab's own glyph          (8)\n"
                     "  --colour N           colour 0 to 255; its low 4 bits show      (15)\n"
                     "  --from auto|big5|utf-8|cp437\n"
                     "                       input encoding; UTF-8 is converted to Big5, a\n"
                     "                       character Big5 lacks becoming ?; cp437 (with\n"
                     "                       --ansi) draws every byte as one single-byte\n"
                     "                       glyph, for Western art                    (auto)\n"
                     "  --drive-c DIR        host directory of drive C:, where et3/ holds\n"
                     "                       the font files (default: $BIG5VGA_DRIVE_C, else\n"
                     "                       . when it holds et3/, else the fonts built or\n"
                     "                       installed beside the program)\n"
                     "  --wrap               a line that would pass the right edge goes on\n"
                     "                       in the next line, broken by the Unicode\n"
                     "                       line-breaking rules (see below)\n"
                     "  -o, --output PATH    the PNG to write                          (screen.png)\n"
                     "  --ansi               BBS art: ANSI colours and cursor moves on a\n"
                     "                       grid of half-width cells (see below)\n"
                     "  --screens            with --ansi: screens of 24 rows (20 at 24\n"
                     "                       dots) as numbered files, not one image\n"
                     "  --ice                with --ansi: blinking text drawn on a bright\n"
                     "                       background instead (iCE colours)\n"
                     "  --no-join            with --ansi: every glyph exactly as painted; at\n"
                     "                       15 dots box lines and blocks keep the blank\n"
                     "                       16th row of their cells\n"
                     "  --quiet              no notes on standard error; errors stay\n"
                     "  -h, --help           print this and exit\n"
                     "  --version            print the version and exit\n"
                     "\n"
                     "--from auto reads the input as UTF-8 when it starts with a UTF-8 byte\n"
                     "order mark, or when the first 64 KiB from the first line holding a byte\n"
                     "above 0x7F on are valid UTF-8; else as Big5. Text of ASCII alone is the\n"
                     "same in both. Big5 text that happens to be valid UTF-8 needs --from big5.\n"
                     "\n"
                     "Screens: one screen is saved as PATH; several as PATH-1, PATH-2, ... with\n"
                     "the number before PATH's extension, and a note on standard error names\n"
                     "them. Screens are written in order as they are drawn, each whole. After\n"
                     "a successful run, regular files named PATH-N (N a whole number) beyond\n"
                     "the last one written are removed, and so is PATH when numbered screens\n"
                     "were written, or every PATH-N when one screen was: the place holds this\n"
                     "run's screens alone. Several screens need PATH to be a file name: not -,\n"
                     "a directory or a device. A run that fails, or that a signal ends, leaves\n"
                     "every path as it found it. A replaced file keeps its mode.\n"
                     "\n"
                     "--wrap breaks a line where the Unicode line-breaking rules (UAX #14, by\n"
                     "ICU) allow: between two Chinese characters unless punctuation forbids it\n"
                     "(no line starts with a comma, a full stop or a closing bracket, none ends\n"
                     "with an opening one), at the spaces between words, and inside a word only\n"
                     "when it is wider than a line. Each wrapped line starts at --x; spaces\n"
                     "where a line breaks are not drawn. Wrapped lines are no loss: no note.\n"
                     "\n"
                     "Notes: a character Big5 lacks (drawn as ?), a character no font file\n"
                     "holds (Big5 A3C0-A3FE and C8D4-C8FE, such as the euro sign A3E1; drawn\n"
                     "blank), a line cut at the screen's right edge, and text --writer wide\n"
                     "cannot draw are each said once on standard error, with their count and\n"
                     "first place; the status stays 0. --quiet silences every note.\n"
                     "\n"
                     "--ansi draws the text as a terminal with these fonts shows BBS art: 80\n"
                     "columns of 8x16-pixel cells at 15 dots (the default under --ansi). At 24\n"
                     "dots cells are 12x24, and only 53 columns fit 640 pixels: no 80-column\n"
                     "art fits them. A Big5 lead byte and the byte in the next cell draw as\n"
                     "one character, so a colour change between them gives it two colours.\n"
                     "The sequences of a VT100-class terminal are carried out (colours, cursor\n"
                     "moves, erases, inserts and deletes, scrolling, tabs, DEC line drawing);\n"
                     "others are skipped and the first one named in a note. A line longer than\n"
                     "the screen wraps. A Ctrl+Z (0x1A) ends the text: a SAUCE record after it\n"
                     "is never drawn, its title and author are named in a note and its iCE\n"
                     "flag turns --ice on. Every other byte, NUL included, is a character.\n"
                     "The text makes one image, PATH, 640 pixels wide and 16 (24) a row: the\n"
                     "rows that scrolled off the top, then the last screen down to its lowest\n"
                     "row used; at most 3000 rows, past which a note says how many were left\n"
                     "out (--screens draws them all). At 15 dots box lines, blocks and shades\n"
                     "fill their cell's 16th row, so they join (--no-join: as painted).\n"
                     "Blinking text is drawn steady, said in a note, unless --ice. The input\n"
                     "is Big5 unless --from says otherwise; --writer, --x, --y, --gap,\n"
                     "--leading, --colour and --wrap do not apply.\n"
                     "\n"
                     "Exit status: 0 when every screen is saved; 1 when a font file cannot be\n"
                     "opened or a PNG cannot be written; 2 for a wrong option or an input that\n"
                     "cannot be drawn (unreadable, a NUL byte, invalid UTF-8, a line longer\n"
                     "than the writers' 32767 bytes).\n";

namespace {

// The last field says whether the option takes a value. The help and version switches are not
// listed, as parse_arguments reports them in fields of their own. Each name added here also needs
// its own branch in apply().
constexpr toolshared::OptionSpec specs[] = {
    {"--dots", "", true},   {"--writer", "", true}, {"--x", "", true},       {"--y", "", true},
    {"--gap", "", true},    {"--colour", "", true}, {"--from", "", true},    {"--drive-c", "", true},
    {"--tabs", "", true},   {"--leading", "", true}, {"--output", "-o", true}, {"--quiet", "", false},
    {"--ansi", "", false},  {"--wrap", "", false},   {"--screens", "", false}, {"--ice", "", false},
    {"--no-join", "", false},
};

// --x and --gap are held to this range because the text writers take both as std::int16_t; a wider
// number would be changed on its way into the call.
constexpr long int16_low = std::numeric_limits<std::int16_t>::min();
constexpr long int16_high = std::numeric_limits<std::int16_t>::max();

// One option with its value; false with *error when the value is wrong.
bool apply(const toolshared::GivenOption& given, Options* options, std::string* error)
{
    // Every check in this function looks at one option alone. Whether it fits with the others
    // cannot be told yet, since later options are still to come; parse_options() decides that
    // after its loop.
    const std::string& name = given.name;
    const std::string& value = given.value;
    // The switches are dealt with first and return at once: they carry no value, so they must not
    // reach the value checks further down.
    if (name == "--quiet") {
        options->quiet = true;
        return true;
    }
    if (name == "--ansi") {
        options->ansi = true;
        return true;
    }
    if (name == "--wrap") {
        options->wrap = true;
        return true;
    }
    // The chain of conditions picks the member to assign to, which works only while all three
    // members have the same type. The right-hand side is true for --screens and --ice and false
    // for --no-join, so --ice sets ice to true while --no-join sets join to false.
    if (name == "--screens" || name == "--ice" || name == "--no-join") {
        (name == "--screens" ? options->screens : name == "--ice" ? options->ice : options->join) =
            name != "--no-join";
        return true;
    }
    // Only these two numbers may get through: the drawing code tests for 24 and treats everything
    // else as the 15-dot set.
    if (name == "--dots")
        return toolshared::word_option(name, value, {{"24", 24}, {"15", 15}}, &options->dots, error);
    if (name == "--writer")
        return toolshared::word_option(name, value, {{"mixed", Writer::mixed}, {"wide", Writer::wide}},
                                       &options->writer, error);
    // Both utf-8 and utf8 give the same encoding, though the help names only the first. cp437 is
    // accepted here even without --ansi, which may still follow; parse_options() refuses it later
    // if it does not.
    if (name == "--from")
        return toolshared::word_option(name, value,
                                       {{"auto", Encoding::automatic},
                                        {"big5", Encoding::big5},
                                        {"utf-8", Encoding::utf8},
                                        {"utf8", Encoding::utf8, false},
                                        {"cp437", Encoding::cp437}},
                                       &options->from, error);
    if (name == "--x")
        return toolshared::whole_number(name, value, int16_low, int16_high, &options->x, error);
    // Below 0 a screen's first line would vanish whole (nothing is drawn of a
    // strip whose top is off the screen), from 480 on every line would.
    if (name == "--y")
        return toolshared::whole_number(name, value, 0, 479, &options->y, error);
    // A negative gap is allowed and sets characters closer together than their normal advance.
    if (name == "--gap")
        return toolshared::whole_number(name, value, int16_low, int16_high, &options->gap, error);
    // 0 is a value with a meaning of its own, the tab drawn as a glyph, and not a mistake to
    // refuse.
    if (name == "--tabs")
        return toolshared::whole_number(name, value, 0, 100, &options->tabs, error);
    // At the top of the range lines are 479 + 24 = 503 pixels apart at 24 dots, or 479 + 16 = 495
    // at 15. Both are more than the 480 rows of the screen, so each screen then holds a single
    // line and a larger number would change nothing.
    if (name == "--leading")
        return toolshared::whole_number(name, value, 0, 479, &options->leading, error);
    // The limit is that of the writers' std::uint8_t colour, not of the 16 colours that show: 31
    // is accepted and shows as 15, its low 4 bits.
    if (name == "--colour")
        return toolshared::whole_number(name, value, 0, 255, &options->colour, error);
    // --drive-c and --output name a place, which an empty name is not.
    if (!toolshared::has_value(given, name == "--drive-c" ? "a directory" : "a file name", error))
        return false;
    // Whatever is not --drive-c is taken as the output path here, so the branch of a new option
    // must come before this point or its value would silently replace the output name.
    if (name == "--drive-c")
        options->drive_c = value;
    else
        options->output = value;
    return true;
}

} // namespace

// On false, *options may already hold the values of the options before the wrong one, so it is not
// to be used.
bool parse_options(const std::vector<std::string>& args, Options* options, std::string* error)
{
    const std::optional<toolshared::Arguments> parsed = toolshared::parse_arguments(args, specs, error);
    if (!parsed)
        return false;
    // These two are only passed on; none of the checks below is skipped because of them.
    options->help = parsed->help;
    options->version = parsed->version;
    // Options alone cannot tell a default from the same value typed by the user. These flags keep
    // the difference: --ansi alone becomes 15 dots, while --ansi --dots 24 stays at 24.
    bool dots_given = false;
    bool from_given = false;
    // Values are stored in command-line order, so a later one overwrites an earlier one, and the
    // message is about the first wrong option from the left.
    for (const toolshared::GivenOption& given : parsed->options) {
        if (!apply(given, options, error))
            return false;
        dots_given = dots_given || given.name == "--dots";
        from_given = from_given || given.name == "--from";
    }
    if (options->ansi) {
        // The test is whether the option was given, not what it holds, so --x 0 is refused too
        // although 0 is the default. The outer loop follows the command line: with --gap 2 --x 5
        // --ansi the message names --gap.
        for (const toolshared::GivenOption& given : parsed->options)
            for (const char* placing : {"--writer", "--x", "--y", "--gap", "--leading", "--colour"})
                if (given.name == placing) {
                    *error = given.spelled + " does not go with --ansi, whose text places and colours itself";
                    return false;
                }
        // --wrap is tested through its stored flag, which is enough for a switch that can only be
        // turned on, and it has a message with a reason of its own.
        if (options->wrap) {
            *error = "--wrap does not go with --ansi, whose lines are the terminal's to wrap";
            return false;
        }
        // At 15 dots a cell is 8 pixels wide, so 80 columns fill the 640 pixels exactly; at 24
        // dots the 12-pixel cells leave room for only 53.
        if (!dots_given)
            options->dots = 15;
        // The ANSI path does no detection: it asks only whether the encoding is UTF-8 or code page
        // 437 and handles anything else as Big5. The automatic value must therefore not get past
        // this point, so it is replaced when --from is absent and refused when the user asked for
        // it.
        if (!from_given)
            options->from = Encoding::big5;
        else if (options->from == Encoding::automatic) {
            *error = "--from auto does not go with --ansi: give big5, utf-8 or cp437";
            return false;
        }
    } else {
        // The plain-text path never reads these three settings, so without this check they would
        // be ignored without a word.
        for (const toolshared::GivenOption& given : parsed->options)
            for (const char* art : {"--screens", "--ice", "--no-join"})
                if (given.name == art) {
                    *error = given.spelled + " goes with --ansi only";
                    return false;
                }
        // Here the value counts and not the option's presence, because --from itself is welcome in
        // both modes.
        if (options->from == Encoding::cp437) {
            *error = "--from cp437 goes with --ansi only";
            return false;
        }
    }
    // Operands are looked at after all options, so a wrong option is reported before a surplus
    // file. With three or more files the message names the first two.
    if (parsed->operands.size() > 1) {
        *error = "one input file at most, but both '" + parsed->operands[0] + "' and '" + parsed->operands[1] +
                 "' are given";
        return false;
    }
    // Without an operand, input keeps the value it had, which stands for standard input.
    if (!parsed->operands.empty()) {
        // An empty argument, such as an unset shell variable in quotes, is refused instead of
        // being taken for an absent one, which would leave the program reading standard input.
        if (parsed->operands[0].empty()) {
            *error = "an empty name is no input file";
            return false;
        }
        options->input = parsed->operands[0];
    }
    // From here on the drawing code can rely on the combination: with --ansi, wrap is off and the
    // encoding is Big5, UTF-8 or code page 437; without it, the encoding is not code page 437.
    return true;
}

} // namespace typetool
