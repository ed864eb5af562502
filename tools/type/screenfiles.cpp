#include "tools/type/screenfiles.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/wholefile.hpp"
#include "platform/screen/framebuffer.hpp"
#include "text/quote.hpp"

namespace typetool {
namespace {

// path split where a screen's number goes: "dir/", "name", ".ext".
struct PathParts {
    std::string dir, stem, extension;
};

PathParts parts_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot <= name)
        dot = path.size();
    return {path.substr(0, name), path.substr(name, dot - name), path.substr(dot)};
}

// The number N of a file name "stem-N.extension", N written as this
// program writes it (no sign, no leading zero); 0 for any other name.
std::size_t screen_number(const std::string& name, const PathParts& parts)
{
    const std::string prefix = parts.stem + "-";
    if (name.size() <= prefix.size() + parts.extension.size() || name.rfind(prefix, 0) != 0 ||
        name.compare(name.size() - parts.extension.size(), parts.extension.size(), parts.extension) != 0)
        return 0;
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - parts.extension.size());
    if (digits.empty() || digits.size() > 18 || digits[0] == '0')
        return 0;
    std::size_t number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        number = number * 10 + static_cast<std::size_t>(c - '0');
    }
    return number;
}

// Removes a file an earlier run left: a regular file only, never a link, a
// directory or anything else that happens to bear the name.
void remove_left(int directory, const char* name)
{
    struct stat st;
    if (fstatat(directory, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
        unlinkat(directory, name, 0);
}

// Why path cannot be numbered for several screens, or "" when it can.
std::string unnumbered(const std::string& path)
{
    switch (platform::output_kind(path)) {
    case platform::OutputKind::file: return "";
    case platform::OutputKind::standard_output: return "standard output";
    case platform::OutputKind::directory: return "a directory";
    case platform::OutputKind::other: break;
    }
    return "not a regular file";
}

} // namespace

int line_height(int dots, int leading) { return (dots == 24 ? 24 : 16) + leading; }

std::size_t lines_per_screen(int dots, int y, int leading)
{
    const int rows = dots == 24 ? 24 : 15;
    const int room = 480 - (y + rows); // rows left below the first line
    if (room < 0)
        return 1;
    return static_cast<std::size_t>(room / line_height(dots, leading)) + 1;
}

std::string screen_path(const std::string& path, std::size_t number, std::size_t count)
{
    if (count == 1)
        return path;
    const PathParts parts = parts_of(path);
    return parts.dir + parts.stem + "-" + std::to_string(number) + parts.extension;
}

bool ScreenFiles::write_next(std::string* error)
{
    const EncodePool::Result encoded = pool_.take();
    const std::string file = std::move(queued_.front());
    queued_.pop_front();
    // On failure the run ends here: the screens after this one count as
    // never drawn, and their files are left alone.
    if (encoded.png.empty() || !run_.write(file, encoded.png, error)) {
        *error = "cannot write " + (encoded.png.empty() ? platform::quoted(file) + ": " + encoded.error : *error);
        queued_.clear();
        failed_ = true;
        return false;
    }
    if (++written_ == 1)
        first_written_ = file;
    last_written_ = file;
    return true;
}

bool ScreenFiles::add(const platform::Framebuffer& screen, bool last, std::string* error)
{
    if (failed_) {
        *error = "a screen of this run could not be written";
        return false;
    }
    const std::size_t taken = written_ + queued_.size();
    const bool alone = last && taken == 0;
    if (!alone && taken == 0) {
        const std::string why = unnumbered(path_);
        if (!why.empty()) {
            *error = platform::quoted(path_) + " is " + why + ": the text takes several screens, which need a file "
                                                            "name to be numbered after";
            failed_ = true;
            return false;
        }
    }
    while (!pool_.has_room())
        if (!write_next(error))
            return false;
    queued_.push_back(alone ? path_ : screen_path(path_, taken + 1, taken + 2));
    pool_.submit(screen);
    while (pool_.pending() != 0 && (last || pool_.front_ready()))
        if (!write_next(error))
            return false;
    return true;
}

bool ScreenFiles::add_picture(std::span<const std::uint8_t> png, std::string* error)
{
    if (!run_.write(path_, png, error)) {
        *error = "cannot write " + *error;
        failed_ = true;
        return false;
    }
    if (++written_ == 1)
        first_written_ = path_;
    last_written_ = path_;
    return true;
}

std::string ScreenFiles::finish()
{
    run_.keep();
    const std::size_t count = written_;
    // Only a file's name has numbered neighbours: "-" or a device has none,
    // and "--1" or "null-1" beside it are someone else's.
    if (platform::output_kind(path_) == platform::OutputKind::file) {
        const PathParts parts = parts_of(path_);
        const std::string dir = parts.dir.empty() ? "." : parts.dir;
        if (DIR* listing = opendir(dir.c_str())) {
            // Removed as they are met, so that an earlier run of many
            // screens costs no memory.
            while (const dirent* entry = readdir(listing)) {
                const std::size_t number = screen_number(entry->d_name, parts);
                if (number != 0 && (count == 1 || number > count))
                    remove_left(dirfd(listing), entry->d_name);
            }
            closedir(listing);
        }
        if (count > 1)
            remove_left(AT_FDCWD, path_.c_str());
    }
    if (count <= 1)
        return "";
    return std::to_string(count) + " screens: " + platform::quoted(first_written_) + " \u2026 " +
           platform::quoted(last_written_);
}

} // namespace typetool
