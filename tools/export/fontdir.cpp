/*
 * Loads the font files of one dot size from a directory into memory, each into a buffer sized by
 * its layout entry. read_set walks fontlayout, finds each name in the directory and hands the path
 * to read_file, which fills the zeroed buffer; blank then tests single records of it. Failures go
 * through fail, which sets the message and returns false, so the first one ends the load and
 * leaves the set partly filled.
 */
#include "tools/export/fontdir.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "font/uaofont.hpp"
#include "platform/files/dosfile.hpp"
#include "text/quote.hpp"

namespace fontexport {

// Needs layout set and record from 0 to layout->records - 1.
bool SourceFile::blank(int record) const
{
    const std::uint8_t* r = this->record(record);
    return std::all_of(r, r + layout->recordbytes, [](std::uint8_t b) { return b == 0; });
}

namespace {

bool fail(const std::string& path, const char* reason, std::string* error)
{
    *error = platform::quoted(path) + ": " + reason;
    return false;
}

bool fail(const std::string& path, int code, std::string* error) { return fail(path, std::strerror(code), error); }

// Reads up to bytes.size() bytes of the regular file at path into bytes;
// the rest stay 0.
bool read_file(const std::string& path, std::vector<std::uint8_t>& bytes, std::string* error)
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer. It is only
    // checked, never read.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(path, errno, error);
    struct stat st;
    if (fstat(fd, &st) != 0) {
        // Kept first, since close may change errno.
        const int code = errno;
        close(fd);
        return fail(path, code, error);
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return S_ISDIR(st.st_mode) ? fail(path, EISDIR, error) : fail(path, "not a regular file", error);
    }
    std::size_t got = 0;
    // One read may return fewer bytes than asked for, so this goes on until the buffer is full or
    // the file ends.
    while (got < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int code = errno;
            close(fd);
            return fail(path, code, error);
        }
        // With 30-byte records and a 90-byte buffer, a 70-byte file leaves record 2 with 10 bytes
        // of its own and 20 zeros.
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    // Only read from: a failed close loses nothing.
    (void)close(fd);
    return true;
}

} // namespace

bool read_set(const std::string& dir, int dots, SourceSet* set, std::string* error)
{
    set->dots = dots;
    struct stat st;
    if (stat(dir.c_str(), &st) != 0)
        return fail(dir, errno, error);
    if (!S_ISDIR(st.st_mode))
        return fail(dir, ENOTDIR, error);
    // files has four slots, so fontlayout may hold at most four entries of one dots value.
    std::size_t slot = 0;
    for (const FontFileLayout& layout : fontlayout) {
        if (layout.dots != dots)
            continue;
        SourceFile& file = set->files[slot++];
        // Must point into fontlayout itself, not at a copy: make_sheet subtracts fontlayout.data()
        // from it to get the file's index.
        file.layout = &layout;
        std::string entry;
        const bool found = dosfindentry(dir, layout.name, &entry);
        // A missing file is reported under its layout name.
        file.path = dir + (dir.ends_with('/') ? "" : "/") + (found ? entry : layout.name);
        if (!found)
            return fail(file.path, ENOENT, error);
        file.bytes.assign(static_cast<std::size_t>(layout.records * layout.recordbytes), 0);
        if (!read_file(file.path, file.bytes, error))
            return false;
    }
    const FontFileLayout& ours = uaofontfile(dots);
    if (std::string entry; dosfindentry(dir, ours.name, &entry)) {
        SourceFile file;
        file.layout = &ours;
        file.path = dir + (dir.ends_with('/') ? "" : "/") + entry;
        file.bytes.assign(static_cast<std::size_t>(ours.records * ours.recordbytes), 0);
        if (!read_file(file.path, file.bytes, error))
            return false;
        // Set only after a full read, so uao never holds a half-read file.
        set->uao = std::move(file);
    }
    return true;
}

} // namespace fontexport
