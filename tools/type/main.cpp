#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "font/fontfiles.hpp"
#include "platform/framebuffer.hpp"
#include "platform/graphics.hpp"
#include "platform/report.hpp"
#include "render/writers.hpp"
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

} // namespace

// The checks run in this order, each before anything later is touched:
// options (status 2), the input (2), the font files (their message on
// standard output, status 1, as in the demo), and last the PNGs (1).
int main(int argc, char** argv)
{
    Options options;
    std::string error;
    if (!parse_options(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
        platform::report("%s", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(usage, stdout);
        return 0;
    }

    std::string bytes;
    std::vector<std::string> lines;
    if (!read_input(options.input, &bytes, &error) || !text_lines(bytes, options.from, &lines, &error)) {
        platform::report("%s", error.c_str());
        return 2;
    }

    if (options.drive_c)
        setenv("BIG5VGA_DRIVE_C", options.drive_c->c_str(), 1);
    // A picture is all this program makes: it never opens a window.
    setenv("BIG5VGA_VIDEO", "headless", 1);

    // Only the set that draws is opened, so a user with one set can use it.
    if (options.dots == 24)
        openfont24("c:\\et3\\");
    else
        openfont15("c:\\et3\\");

    const WriterCall writer = chosen_writer(options);
    const std::size_t per_screen = lines_per_screen(options.dots, options.y);
    const std::size_t count = screen_count(lines.size(), per_screen);
    ScreenFiles files(options.output, count);
    bool written = true;

    int driver = VGA;
    int mode = VGAHI;
    initgraph(&driver, &mode, "");
    for (std::size_t screen = 0; screen < count && written; ++screen) {
        cleardevice();
        const std::size_t first = screen * per_screen;
        for (std::size_t k = 0; k < per_screen && first + k < lines.size(); ++k) {
            // Every line on a screen has its top at row 479 or above, so it
            // fits the writers' 16 bits.
            const auto y = static_cast<std::int16_t>(options.y + static_cast<int>(k) * line_height(options.dots));
            writer(lines[first + k].c_str(), options.x, y, options.gap, options.colour);
        }
        written = files.add(platform::framebuffer(), &error);
    }
    closegraph();
    // Read-only streams: a failing close loses nothing of the pictures.
    if (options.dots == 24)
        closefont24();
    else
        closefont15();

    if (!written || !files.finish(&error)) {
        platform::report("%s", error.c_str());
        return 1;
    }
    return 0;
}
