// big5vga-type: draws a text file with the system's writers, to PNG. See
// usage in options.cpp.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "font/fontfiles.hpp"
#include "platform/framebuffer.hpp"
#include "platform/graphics.hpp"
#include "platform/report.hpp"
#include "render/writers.hpp"
#include "tools/shared/arguments.hpp"
#include "tools/type/ansi.hpp"
#include "tools/type/linebreaks.hpp"
#include "tools/type/options.hpp"
#include "tools/type/screenfiles.hpp"
#include "tools/type/textlines.hpp"

using namespace typetool;

namespace {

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
// that draws, so that a user with one set can use it.
void open_fonts(const Options& options)
{
    if (options.drive_c)
        setenv("BIG5VGA_DRIVE_C", options.drive_c->c_str(), 1);
    // A picture is all this program makes: it never opens a window.
    setenv("BIG5VGA_VIDEO", "headless", 1);
    if (options.dots == 24)
        openfont24("c:\\et3\\");
    else
        openfont15("c:\\et3\\");
}

// Read-only streams: a failing close loses nothing of the pictures.
void close_fonts(const Options& options)
{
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
    if (status != 0)
        platform::report("%s", error.c_str());
    return status;
}

// --ansi: the same order of checks and the same screen files as for plain
// text, the input read in pieces as it comes and each page painted and
// written once the text has left it.
int run_ansi(const Options& options)
{
    AnsiInput input(options.from == Encoding::utf8);
    std::string error;
    if (!input.open(options.input, &error)) {
        platform::report("%s", error.c_str());
        return 2;
    }
    open_fonts(options);

    ScreenFiles files(options.output);
    bool last = false;
    int status = 0;
    AnsiScreen screen(ansi_grid(options.dots), options.tabs, [&](const AnsiPage& page) {
        cleardevice();
        paint_ansi_page(page, options.dots);
        if (files.add(platform::framebuffer(), last, &error))
            return true;
        status = 1;
        return false;
    });

    int driver = VGA;
    int mode = VGAHI;
    initgraph(&driver, &mode, "");
    std::string piece;
    std::vector<std::uint32_t> columns;
    while (status == 0 && !screen.ended()) {
        const AnsiInput::Got got = input.next(&piece, &columns, &error);
        if (got == AnsiInput::Got::failed)
            status = 2;
        if (got != AnsiInput::Got::piece)
            break;
        screen.feed(piece, columns);
    }
    if (status == 0) {
        last = true;
        screen.finish();
    }
    if (end_drawing(options, status, error) != 0)
        return status;
    const std::string written = files.finish();
    if (!options.quiet) {
        note(input.lacking(), plural(input.lacking().count, "character", "characters") +
                                  " that Big5 lacks drawn as ?");
        note(screen.cut(), plural(screen.cut().count, "line", "lines") + " wider than the grid, cut at its right edge");
        note(screen.skipped(), plural(screen.skipped().count, "escape sequence", "escape sequences") +
                                   " not understood, skipped");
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
int run(const Options& options)
{
    TextSource source(options.from, options.tabs, options.wrap);
    std::string error;
    if (!source.open(options.input, &error)) {
        platform::report("%s", error.c_str());
        return 2;
    }
    std::optional<LineBreaker> breaker;
    if (options.wrap && !breaker.emplace().ok()) {
        platform::report("%s", breaker->error().c_str());
        return 1;
    }

    open_fonts(options);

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
            status = 2;
            break;
        }
        if (got == TextSource::Got::end) {
            if (!files.add(platform::framebuffer(), true, &error))
                status = 1;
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
                    status = 1;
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

} // namespace

int main(int argc, char** argv)
{
    try {
        Options options;
        std::string error;
        if (!parse_options(std::vector<std::string>(argv + 1, argv + argc), &options, &error))
            return toolshared::usage_error(error);
        if (options.help)
            return toolshared::print_text(usage);
        if (options.version)
            return toolshared::print_text(toolshared::version_text());
        return options.ansi ? run_ansi(options) : run(options);
    } catch (const std::bad_alloc&) {
        // Memory is bounded by a screen's line, so this is a machine that
        // has almost none to give.
        return toolshared::failure("out of memory");
    }
}
