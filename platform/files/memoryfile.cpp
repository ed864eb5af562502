#include "platform/files/memoryfile.hpp"

#include <stdio_ext.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace platform {
namespace {

// A file read whole, served from memory: once it is open, the system's
// seeks and reads through it cost no system call, as on a RAM drive.
// Seeks go anywhere from 0 on, past the end too, where reads give
// nothing: a real file's rules.
//
// Every glyph costs one fseek and one fread, and glibc's stdio decides
// what they cost beneath. A seek on a cookie stream always goes to the
// cookie, and glibc then refills the buffer with the block of the buffer's
// size that holds the place; the read copies from there, and a record
// that crosses the end of the block takes a second refill. 256 bytes is
// small to copy and crossed by few records: a 72-byte one in about a
// quarter of the places, a 15-byte one in one in eighteen. Measured per
// record, a buffer of 128 bytes, and one large enough that seeks refill
// nothing, cost more.
struct MemoryFile {
    char* bytes; // malloc'd, size bytes
    std::size_t size;
    off64_t position;
    char buffer[256]; // the stream's
};

ssize_t memory_read(void* cookie, char* buffer, std::size_t wanted)
{
    MemoryFile* file = static_cast<MemoryFile*>(cookie);
    if (static_cast<std::uint64_t>(file->position) >= file->size)
        return 0;
    const std::size_t at = static_cast<std::size_t>(file->position);
    const std::size_t count = std::min(wanted, file->size - at);
    std::memcpy(buffer, file->bytes + at, count);
    file->position += static_cast<off64_t>(count);
    return static_cast<ssize_t>(count);
}

int memory_seek(void* cookie, off64_t* offset, int whence)
{
    MemoryFile* file = static_cast<MemoryFile*>(cookie);
    off64_t base;
    switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = file->position; break;
    case SEEK_END: base = static_cast<off64_t>(file->size); break;
    default: errno = EINVAL; return -1;
    }
    off64_t target;
    if (__builtin_add_overflow(base, *offset, &target) || target < 0) {
        errno = EINVAL;
        return -1;
    }
    file->position = target;
    *offset = target;
    return 0;
}

void free_file(MemoryFile* file)
{
    std::free(file->bytes);
    delete file;
}

int memory_close(void* cookie)
{
    free_file(static_cast<MemoryFile*>(cookie));
    return 0;
}

// Font files are under 1 MB; a larger file is read from disk as it goes.
constexpr std::size_t memory_file_limit = std::size_t{64} << 20;

// The file's bytes, read whole into *bytes (malloc'd) and *size; false when
// it cannot be.
bool read_whole(int fd, off_t size_hint, char** bytes, std::size_t* size)
{
    // One byte more than the size, so that a file that has not grown is
    // read in one call and its end seen in the next.
    std::size_t capacity = static_cast<std::size_t>(size_hint) + 1;
    char* data = static_cast<char*>(std::malloc(capacity));
    std::size_t have = 0;
    while (data) {
        if (have == capacity) {
            capacity = std::min(capacity * 2, memory_file_limit + 1);
            char* larger = have < capacity ? static_cast<char*>(std::realloc(data, capacity)) : nullptr;
            if (!larger)
                break;
            data = larger;
        }
        const ssize_t got = pread(fd, data + have, capacity - have, static_cast<off_t>(have));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        if (got == 0) {
            *bytes = data;
            *size = have;
            return true;
        }
        have += static_cast<std::size_t>(got);
    }
    std::free(data);
    return false;
}

} // namespace

std::FILE* memory_stream(int fd, off_t size_hint)
{
    if (size_hint < 0 || static_cast<std::uint64_t>(size_hint) > memory_file_limit)
        return nullptr;
    MemoryFile* file = new (std::nothrow) MemoryFile{nullptr, 0, 0, {}};
    if (!file)
        return nullptr;
    std::FILE* stream = nullptr;
    if (read_whole(fd, size_hint, &file->bytes, &file->size))
        stream = fopencookie(file, "r", {memory_read, nullptr, memory_seek, memory_close});
    if (!stream) {
        free_file(file);
        return nullptr;
    }
    // The stream leaves the buffer before its close frees it.
    (void)std::setvbuf(stream, file->buffer, _IOFBF, sizeof file->buffer);
    (void)__fsetlocking(stream, FSETLOCKING_BYCALLER);
    // Only read from: a failed close loses nothing.
    (void)close(fd);
    return stream;
}

} // namespace platform
