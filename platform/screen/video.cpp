#include "platform/screen/video.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/screen/display.hpp"
#include "platform/screen/framebuffer.hpp"
#include "platform/screen/snapshot.hpp"
#include "text/quote.hpp"
#include "text/report.hpp"

namespace platform {
namespace {

std::unique_ptr<Display> display;
int snapshots_taken = 0;
bool snapshots_failed = false;

// Whether name is screen-N.png, N a whole number.
bool is_screen_name(const char* name)
{
    constexpr char prefix[] = "screen-";
    constexpr char suffix[] = ".png";
    const std::size_t length = std::strlen(name);
    if (length < sizeof prefix - 1 + 1 + sizeof suffix - 1)
        return false;
    const std::size_t digits_end = length - (sizeof suffix - 1);
    if (std::strncmp(name, prefix, sizeof prefix - 1) != 0 || std::strcmp(name + digits_end, suffix) != 0)
        return false;
    for (std::size_t i = sizeof prefix - 1; i < digits_end; ++i)
        if (name[i] < '0' || name[i] > '9')
            return false;
    return true;
}

// Removes the screens an earlier run left in directory, so that it holds
// this run's screens only. Only regular files of that name go; anything
// else there (a device, a FIFO, a link, a directory) is the user's, and a
// snapshot of its name is written through it in place.
void remove_earlier_screens(const char* directory)
{
    DIR* dir = opendir(directory);
    if (!dir) {
        report("cannot read snapshot directory %s: %s", quoted(directory).c_str(), std::strerror(errno));
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        if (!is_screen_name(entry->d_name))
            continue;
        struct stat st;
        if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (unlinkat(dirfd(dir), entry->d_name, 0) != 0 && errno != ENOENT)
            report("cannot remove %s from an earlier run: %s",
                   quoted(std::string(directory) + "/" + entry->d_name).c_str(), std::strerror(errno));
    }
    closedir(dir);
}

// Makes directory when it is missing; false with errno when it cannot be
// made, or is there but is no directory that can take files.
bool make_snapshot_directory(const char* directory)
{
    if (mkdir(directory, 0777) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    struct stat st;
    if (stat(directory, &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return access(directory, W_OK | X_OK) == 0;
}

void take_snapshot(const char* directory)
{
    if (snapshots_failed)
        return;
    if (!make_snapshot_directory(directory)) {
        report("cannot make snapshot directory %s: %s", quoted(directory).c_str(), std::strerror(errno));
        snapshots_failed = true;
        return;
    }
    if (snapshots_taken == 0)
        remove_earlier_screens(directory);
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

void video_check_snapshots()
{
    const char* directory = std::getenv("BIG5VGA_SNAPSHOTS");
    if (!directory || !*directory || make_snapshot_directory(directory))
        return;
    report("cannot make snapshot directory %s (BIG5VGA_SNAPSHOTS): %s", quoted(directory).c_str(),
           std::strerror(errno));
    std::exit(1);
}

void video_enter()
{
    if (!display)
        display = open_display();
}

void video_leave() { display.reset(); }

void video_key_wait_begins()
{
    if (!display)
        return;
    display->show(framebuffer());
    video_snapshot();
}

void video_snapshot()
{
    const char* directory = std::getenv("BIG5VGA_SNAPSHOTS");
    if (directory && *directory)
        take_snapshot(directory);
}

} // namespace platform
