// big5vga-type: draws a text file with the system's writers, to PNG. See
// usage in options.cpp.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ansi/painter.hpp"
#include "ansi/screen.hpp"
#include "font/fontfiles.hpp"
#include "font/uaofont.hpp"
#include "platform/screen/framebuffer.hpp"
#include "platform/screen/graphics.hpp"
#include "render/writers.hpp"
#include "text/big5uao.hpp"
#include "text/cp437.hpp"
#include "text/report.hpp"
#include "text/utf8.hpp"
#include "tools/shared/arguments.hpp"
#include "tools/shared/charset.hpp"
#include "tools/shared/fontcheck.hpp"
#include "tools/type/ansiinput.hpp"
#include "tools/type/art.hpp"
#include "tools/type/linebreaks.hpp"
#include "tools/type/options.hpp"
#include "tools/type/screenfiles.hpp"
#include "tools/type/textlines.hpp"

using namespace typetool;

namespace {

// The status of an input that cannot be read or drawn, as of a wrong
// option: what is wrong is what the user gave.
constexpr int status_input = toolshared::status_usage;

using WriterCall = void (*)(const char*, std::int16_t, std::int16_t, std::int16_t, std::uint8_t);

WriterCall chosen_writer(const Options& options)
{
    if (options.dots == 24)
        return options.writer == Writer::mixed ? writetext24 : writewide24;
    return options.writer == Writer::mixed ? writetext15 : writewide15;
}

std::string plural(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

void note(const Loss& loss, const std::string& what)
{
    if (loss.count != 0)
        platform::report("%s, the first at line %zu, column %zu", what.c_str(), loss.line, loss.column);
}

// Sets drive C: and the headless screen up, and opens the one font set
// that draws, so that a user with one set can use it. False, with the one
// line that says which file and why, when a file of the set cannot be
// opened.
bool open_fonts(const Options& options)
{
    if (options.drive_c)
        setenv("BIG5VGA_DRIVE_C", options.drive_c->c_str(), 1);
    // A picture is all this program makes: it never opens a window.
    setenv("BIG5VGA_VIDEO", "headless", 1);
    if (!toolshared::font_set_opens(options.dots))
        return false;
    if (options.dots == 24)
        openfont24("c:\\et3\\");
    else
        openfont15("c:\\et3\\");
    return true;
}

// Read-only streams: a failing close loses nothing of the pictures.
void close_fonts(const Options& options)
{
    closeuaofont(options.dots);
    if (options.dots == 24)
        closefont24();
    else
        closefont15();
}

// Leaves graphics mode and closes the fonts, then says why a run that
// failed did: the run's status.
int end_drawing(const Options& options, int status, const std::string& error)
{
    closegraph();
    close_fonts(options);
    return status != 0 ? toolshared::failure(error, status) : 0;
}

// A SAUCE field for a note, made UTF-8: code page 437 through its table,
// Big5 through the Big5-UAO tables, '?' for a byte that is no character.
std::string shown_field(const std::string& bytes, bool cp437)
{
    if (cp437) {
        std::string text;
        for (const char byte : bytes) {
            const char32_t c = platform::cp437[static_cast<unsigned char>(byte)];
            if (c < 0x20)
                text += '?';
            else
                platform::append_utf8(c, &text);
        }
        return text;
    }
    return platform::big5_to_utf8(bytes);
}

void note_sauce(const Sauce& sauce, bool cp437)
{
    std::string text = "SAUCE record:";
    if (!sauce.title.empty())
        text += " \"" + shown_field(sauce.title, cp437) + "\"";
    if (!sauce.author.empty())
        text += " by " + shown_field(sauce.author, cp437);
    if (!sauce.group.empty())
        text += " (" + shown_field(sauce.group, cp437) + ")";
    if (sauce.ice)
        text += ", in iCE colours";
    platform::report("%s", text.c_str());
}

// --ansi: the same order of checks as for plain text, the input read in
// pieces as it comes through the screen engine; the rows that scroll off
// its top and its last screen make the pictures (tools/type/art.hpp).
int run_ansi(const Options& options)
{
    const bool cp437 = options.from == Encoding::cp437;
    AnsiInput input(options.from == Encoding::utf8);
    std::string error;
    if (!input.open(options.input, &error))
        return toolshared::failure(error, status_input);
    if (!open_fonts(options))
        return toolshared::status_failure;
    // The glyphs of the codes the eight files lack; without the file they
    // are boxes, and the note at the end says which run makes it.
    std::string uao_missing;
    if (!cp437)
        openuaofont(options.dots, "c:\\et3\\", &uao_missing);

    ansi::Look look;
    look.dots = options.dots;
    look.cp437 = cp437;
    look.join = options.join;
    look.ice = options.ice;
    // A record at the end of a file is read first, for the colours it asks
    // for; the end of anything else is known only once it is read.
    std::optional<Sauce> sauce;
    const std::optional<std::string> file_end = input.file_end(sauce_bytes);
    if (file_end)
        sauce = read_sauce(*file_end);
    if (sauce && sauce->ice)
        look.ice = true;

    const ansi::Grid grid = ansi::grid_of(options.dots);
    const int rows = options.dots == 24 ? 20 : 24;
    ansi::Screen screen(grid.columns, rows, ansi::LineFeed::file, options.tabs);
    screen.set_double_byte(!cp437);
    ScreenFiles files(options.output);
    ArtPictures pictures(look, options.screens, grid.columns, rows, files);
    int status = 0;
    screen.on_scroll_off = [&](std::span<const ansi::Cell> row, std::span<const ansi::Character>) {
        if (status == 0 && !pictures.add(row, &error))
            status = toolshared::status_failure;
    };

    int driver = VGA;
    int mode = VGAHI;
    initgraph(&driver, &mode, "");
    std::string piece;
    std::vector<std::uint32_t> columns;
    while (status == 0 && !screen.ended()) {
        const AnsiInput::Got got = input.next(&piece, &columns, &error);
        if (got == AnsiInput::Got::failed)
            status = status_input;
        if (got != AnsiInput::Got::piece)
            break;
        screen.feed(piece, columns);
    }
    bool late_ice = false;
    if (status == 0) {
        screen.finish();
        // What follows the end-of-file mark of a pipe: read for its record,
        // never drawn; typed input is not waited for.
        if (!file_end && screen.ended() && !isatty(STDIN_FILENO)) {
            std::string ignored;
            if (input.drain(&ignored))
                sauce = read_sauce(input.tail());
            if (sauce && sauce->ice && !look.ice) {
                late_ice = options.screens && pictures.screens_written();
                look.ice = !late_ice;
            }
        }
        // The screen's rows, top first: they are not one block in the screen.
        std::vector<ansi::Cell> cells;
        cells.reserve(static_cast<std::size_t>(grid.columns * rows));
        for (int r = 0; r < rows; ++r) {
            const std::span<const ansi::Cell> row = screen.row(r);
            cells.insert(cells.end(), row.begin(), row.end());
        }
        if (!pictures.finish(cells, screen.lowest_row_used() + 1, look, &error))
            status = toolshared::status_failure;
    }
    if (end_drawing(options, status, error) != 0)
        return status;
    const std::string written = files.finish();
    if (!options.quiet) {
        note(input.lacking(), plural(input.lacking().count, "character", "characters") +
                                  " that Big5 lacks drawn as ?");
        if (const ArtPictures::Boxed& boxed = pictures.boxed(); boxed.count != 0) {
            platform::report("%s that no font file has a glyph for drawn as boxes, the first at row %zu, column %d",
                             plural(boxed.count, "character", "characters").c_str(), boxed.row, boxed.column);
            if (!uao_missing.empty())
                platform::report("%s: the font files come from an older big5vga-mkfont, which made only the eight; "
                                 "run big5vga-mkfont into their directory again to make %s",
                                 uao_missing.c_str(), uaofontfile(options.dots).name);
        }
        const ansi::Skipped& skipped = screen.skipped();
        if (skipped.count != 0)
            platform::report("%s skipped, %s%s at line %zu, column %zu",
                             plural(skipped.count, "sequence", "sequences").c_str(),
                             skipped.count == 1 ? "" : "the first ", skipped.first.c_str(), skipped.where.line,
                             skipped.where.column);
        if (screen.blink_seen() && !look.ice)
            platform::report("blinking text drawn steady (--ice draws it on a bright background instead)");
        if (sauce)
            note_sauce(*sauce, cp437);
        if (late_ice)
            platform::report("the SAUCE record asks for iCE colours, but it came after the screens were drawn: "
                             "give --ice");
        if (pictures.left_out() != 0)
            platform::report("the text has %zu rows; the image holds the first %zu (--screens draws them all)",
                             pictures.rows(), largest_image_rows);
        if (!written.empty())
            platform::report("%s", written.c_str());
    }
    return 0;
}

// The checks run in this order, each before anything later is touched:
// options (status 2), opening the input (2), the font files (their message
// on standard output, status 1, as in the demo); with --wrap, ICU's rules
// (1) come before the fonts. Then the lines are read
// and drawn one by one, each screen written once it is full: a line that
// cannot be drawn (2) or a PNG that cannot be written (1) ends the run, and
// every path the run wrote is left as it was found.
int run_text(const Options& options)
{
    TextSource source(options.from, options.tabs, options.wrap);
    std::string error;
    if (!source.open(options.input, &error))
        return toolshared::failure(error, status_input);
    std::optional<LineBreaker> breaker;
    if (options.wrap && !breaker.emplace().ok())
        return toolshared::failure(breaker->error());

    if (!open_fonts(options))
        return toolshared::status_failure;

    const WriterCall writer = chosen_writer(options);
    const std::size_t per_screen = lines_per_screen(options.dots, options.y, options.leading);
    ScreenFiles files(options.output);
    Loss cut, dropped, missing;
    int status = 0;

    int driver = VGA;
    int mode = VGAHI;
    initgraph(&driver, &mode, "");
    cleardevice();
    PreparedLine line;
    std::vector<Piece> pieces;
    std::string piece;
    std::size_t on_screen = 0;
    while (status == 0) {
        const TextSource::Got got = source.next(&line, &error);
        if (got == TextSource::Got::failed) {
            status = status_input;
            break;
        }
        if (got == TextSource::Got::end) {
            if (!files.add(platform::framebuffer(), true, &error))
                status = toolshared::status_failure;
            break;
        }
        std::size_t column;
        if (options.wrap) {
            pieces = wrap_line(line, breaker->marks(line.characters), options.dots, options.writer, options.x,
                               options.gap, &column);
        } else {
            pieces.assign(1, Piece{0, line.text.size()});
            column = first_cut_column(line, options.dots, options.writer, options.x, options.gap);
        }
        if (column != 0)
            cut.add(source.number(), column);
        if (options.writer == Writer::wide)
            count_wide_drops(line, source.number(), &dropped);
        count_missing_glyphs(line, source.number(), options.writer, &missing);
        for (const Piece& at : pieces) {
            if (on_screen == per_screen) {
                if (!files.add(platform::framebuffer(), false, &error)) {
                    status = toolshared::status_failure;
                    break;
                }
                cleardevice();
                on_screen = 0;
            }
            // Every line on a screen has its top at row 479 or above, so it
            // fits the writers' 16 bits.
            const int top = options.y + static_cast<int>(on_screen) * line_height(options.dots, options.leading);
            piece.assign(line.text, at.begin, at.end - at.begin);
            writer(piece.c_str(), options.x, static_cast<std::int16_t>(top), options.gap, options.colour);
            ++on_screen;
        }
    }
    if (end_drawing(options, status, error) != 0)
        return status;
    const std::string written = files.finish();
    if (!options.quiet) {
        note(source.lacking(), plural(source.lacking().count, "character", "characters") +
                                   " that Big5 lacks drawn as ?");
        note(missing, plural(missing.count, "character", "characters") + " that no font file holds drawn blank");
        note(cut, plural(cut.count, "line", "lines") + " wider than the screen, cut at its right edge");
        note(dropped, "--writer wide drew " + plural(dropped.count, "pair", "pairs") +
                          " of bytes that are no Big5 character (single-byte text among them) as blanks");
        if (!written.empty())
            platform::report("%s", written.c_str());
    }
    return 0;
}

int run(int argc, char** argv)
{
    Options options;
    if (const std::optional<int> status = toolshared::read_options(argc, argv, parse_options, usage, &options))
        return *status;
    return options.ansi ? run_ansi(options) : run_text(options);
}

} // namespace

// Memory is bounded by a screen's line, so a run that runs out of it is on
// a machine that has almost none to give.
int main(int argc, char** argv) { return toolshared::run_tool(run, argc, argv); }
