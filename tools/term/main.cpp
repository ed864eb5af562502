// big5vga-term: a command in an 80x24 pseudo-terminal, its screen drawn
// with big5vga's fonts in the window. See usage in options.cpp.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "font/fontfiles.hpp"
#include "font/uaofont.hpp"
#include "platform/files/wholefile.hpp"
#include "platform/screen/display.hpp"
#include "platform/screen/video.hpp"
#include "platform/window/eventwindow.hpp"
#include "text/report.hpp"
#include "tools/shared/arguments.hpp"
#include "tools/shared/fontcheck.hpp"
#include "tools/term/options.hpp"
#include "tools/term/playback.hpp"
#include "tools/term/session.hpp"
#include "tools/term/title.hpp"
#include "tools/term/signals.hpp"

using namespace termtool;

namespace {

// The window BIG5VGA_VIDEO asks for, or nullptr to run headless; a window
// asked for by name that cannot be had is said on standard error.
std::unique_ptr<platform::EventWindow> open_window(const std::string& title)
{
    const platform::VideoChoice choice = platform::video_choice();
    if (choice == platform::VideoChoice::headless)
        return nullptr;
    std::string error;
    auto window = platform::open_event_window(title.c_str(), &error);
    if (!window && choice == platform::VideoChoice::window)
        platform::report("cannot open the window (%s); running headless", error.c_str());
    return window;
}

int run(int argc, char** argv)
{
    Options options;
    if (const std::optional<int> status = toolshared::read_options(argc, argv, parse_options, usage, &options))
        return *status;
    std::string error;

    auto played = std::make_unique<PlayFile>();
    if (options.play && !played->open(*options.play, &error))
        return toolshared::failure(error);
    // Before any work: a snapshot that cannot be written would lose the
    // session's picture at its end.
    if (options.snapshot && !platform::check_output_place(*options.snapshot, &error))
        return toolshared::failure("cannot write the snapshot " + error);
    platform::video_check_snapshots();
    if (options.drive_c)
        setenv("BIG5VGA_DRIVE_C", options.drive_c->c_str(), 1);
    if (!toolshared::font_set_opens(15))
        return toolshared::status_failure;
    openfont15("c:\\et3\\");
    // The glyphs of the Big5-UAO codes the eight files lack; without the
    // file they show as boxes, and the view says so the first time.
    if (std::string why; options.encoding != Encoding::cp437)
        openuaofont(15, "c:\\et3\\", &why);

    hold_signals();
    // A write to a connection that closed (the display's) fails instead of
    // ending the program; the command starts with SIGPIPE as it should.
    signal(SIGPIPE, SIG_IGN);
    auto window = open_window(own_title(options));
    const int status = options.play ? run_play(options, std::move(played), std::move(window))
                                    : run_command(options, std::move(window));
    closeuaofont(15);
    closefont15();
    return status;
}

} // namespace

// Memory that runs out ends the session as it ends the other tools' runs:
// one line, "out of memory", and status 1.
int main(int argc, char** argv) { return toolshared::run_tool(run, argc, argv); }
