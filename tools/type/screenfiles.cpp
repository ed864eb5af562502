#include "tools/type/screenfiles.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/framebuffer.hpp"
#include "platform/snapshot.hpp"

namespace typetool {

int line_height(int dots) { return dots == 24 ? 24 : 16; }

std::size_t lines_per_screen(int dots, int y)
{
    const int rows = dots == 24 ? 24 : 15;
    const int room = platform::screen_height - (y + rows); // rows left below the first line
    if (room < 0)
        return 1;
    return static_cast<std::size_t>(room / line_height(dots)) + 1;
}

std::size_t screen_count(std::size_t lines, std::size_t per_screen)
{
    return lines == 0 ? 1 : (lines + per_screen - 1) / per_screen;
}

std::string screen_path(const std::string& path, std::size_t number, std::size_t count)
{
    if (count == 1)
        return path;
    const std::size_t slash = path.rfind('/');
    const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot <= name)
        dot = path.size();
    return path.substr(0, dot) + "-" + std::to_string(number) + path.substr(dot);
}

ScreenFiles::ScreenFiles(std::string path, std::size_t count) : path_(std::move(path)), count_(count) {}

ScreenFiles::~ScreenFiles()
{
    for (const std::string& file : staged_)
        unlink(file.c_str());
    if (!staging_.empty())
        rmdir(staging_.c_str());
}

bool ScreenFiles::add(const platform::Framebuffer& screen, std::string* error)
{
    if (count_ == 1) {
        if (!platform::write_png(path_, screen, error)) {
            *error = "cannot write " + *error;
            return false;
        }
        return true;
    }
    if (staging_.empty()) {
        // Beside the first file, so that moving the files into place is a
        // rename within one file system.
        const std::string first = screen_path(path_, 1, count_);
        const std::size_t slash = first.rfind('/');
        std::string pattern = (slash == std::string::npos ? "" : first.substr(0, slash + 1)) + ".big5vga-type-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            *error = "cannot write " + first + ": " + std::strerror(errno);
            return false;
        }
        staging_ = pattern;
    }
    const std::string file = staging_ + "/" + std::to_string(staged_.size() + 1) + ".png";
    std::string reason;
    if (!platform::write_png(file, screen, &reason)) {
        // The reason starts with the staged file's name, which means nothing
        // to the user.
        if (reason.rfind(file + ": ", 0) == 0)
            reason.erase(0, file.size() + 2);
        *error = "cannot write " + screen_path(path_, staged_.size() + 1, count_) + ": " + reason;
        return false;
    }
    staged_.push_back(file);
    return true;
}

bool ScreenFiles::finish(std::string* error)
{
    if (count_ == 1)
        return true;
    for (std::size_t i = 0; i < staged_.size(); ++i) {
        const std::string target = screen_path(path_, i + 1, count_);
        if (std::rename(staged_[i].c_str(), target.c_str()) != 0) {
            *error = "cannot write " + target + ": " + std::strerror(errno);
            // The ones already moved are whole; the rest go with the staging.
            staged_.erase(staged_.begin(), staged_.begin() + static_cast<std::ptrdiff_t>(i));
            return false;
        }
    }
    staged_.clear();
    return true;
}

} // namespace typetool
