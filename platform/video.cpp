/*
 * Holds the one open display and, at a key wait, shows the framebuffer on it and may save it as a
 * numbered PNG. Without a preceding video_enter a key wait does nothing. The snapshot count and
 * the failure flag outlive video_leave, so numbering goes on when graphics mode is entered again.
 */
#include "video.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "display.hpp"
#include "framebuffer.hpp"
#include "report.hpp"
#include "snapshot.hpp"

namespace platform {
namespace {

std::unique_ptr<Display> display;
int snapshots_taken = 0;
bool snapshots_failed = false;

void take_snapshot(const char* directory)
{
    if (snapshots_failed)
        return;
    if (mkdir(directory, 0777) != 0 && errno != EEXIST) {
        report("cannot make snapshot directory %s: %s", directory, std::strerror(errno));
        snapshots_failed = true;
        return;
    }
    // The count rises only after a successful write, so the first file is screen-1.png and the
    // numbers have no gaps.
    const std::string path = std::string(directory) + "/screen-" + std::to_string(snapshots_taken + 1) + ".png";
    std::string error;
    if (!write_png(path, framebuffer(), &error)) {
        // One line is enough: the next snapshot would fail the same way.
        report("cannot write snapshot %s", error.c_str());
        snapshots_failed = true;
        return;
    }
    ++snapshots_taken;
}

} // namespace

void video_enter()
{
    if (!display)
        display = open_display();
}

void video_leave() { display.reset(); }

bool video_on() { return display != nullptr; }

Display* video_display() { return display.get(); }

void video_key_wait_begins()
{
    if (!display)
        return;
    display->show(framebuffer());
    const char* directory = std::getenv("BIG5VGA_SNAPSHOTS");
    if (directory && *directory)
        take_snapshot(directory);
}

} // namespace platform
