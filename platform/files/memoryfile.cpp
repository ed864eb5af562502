#include "platform/files/memoryfile.hpp"

#include <stdio_ext.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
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
// cookie, and glibc then refills its buffer with the block of the
// buffer's size (a power of two) that holds the place; the read copies
// from there, and a record that crosses the end of the block takes a
// second refill. So the stream's buffer is the file's own bytes, in a
// block of a power of two that holds them all: every seek's refill is of
// the block at 0, into the place where its bytes already are, and copies
// nothing, and no record crosses the block's end. A refill anywhere else
// (after a relative seek, or one past the end) would overwrite the file's
// bytes with others: before the first, the file's bytes are kept apart,
// and from then on the buffer is only a buffer.
struct MemoryFile {
    char* bytes; // malloc'd, capacity bytes, the first size of them the file's until apart is made
    std::size_t size;
    std::size_t capacity;
    off64_t position;
    char* apart; // malloc'd, size bytes, the file's; nullptr while bytes holds them
    MemoryFile* previous; // the list of open files, below
    MemoryFile* next;
};

// Every open file, until its stream's close. The stream is the file's only
// owner, and glibc keeps a cookie where LeakSanitizer does not look: a
// stream still open at exit (the system's fonts, when it ends before it
// closes them) would be taken for a leak without this list.
MemoryFile* open_files = nullptr;

void list_open(MemoryFile* file)
{
    file->next = open_files;
    if (open_files)
        open_files->previous = file;
    open_files = file;
}

void unlist_open(MemoryFile* file)
{
    (file->previous ? file->previous->next : open_files) = file->next;
    if (file->next)
        file->next->previous = file->previous;
}

// The most a read copies while the file's bytes are kept apart: a short
// read, which glibc takes as such, so that a seek does not copy the file.
constexpr std::size_t apart_read_limit = 4096;

ssize_t memory_read(void* cookie, char* buffer, std::size_t wanted)
{
    MemoryFile* file = static_cast<MemoryFile*>(cookie);
    if (static_cast<std::uint64_t>(file->position) >= file->size)
        return 0;
    const std::size_t at = static_cast<std::size_t>(file->position);
    std::size_t count = std::min(wanted, file->size - at);
    if (buffer == file->bytes && at == 0 && (!file->apart || count == file->size)) {
        // The refill of the block at 0 into the file's own bytes: done
        // already, or done once more for all the refills after it.
        if (file->apart) {
            std::memcpy(file->bytes, file->apart, file->size);
            std::free(file->apart);
            file->apart = nullptr;
        }
    } else {
        const auto into = reinterpret_cast<std::uintptr_t>(buffer);
        const auto base = reinterpret_cast<std::uintptr_t>(file->bytes);
        if (!file->apart && into + count > base && into < base + file->capacity) {
            file->apart = static_cast<char*>(std::malloc(file->size));
            if (!file->apart)
                return -1;
            std::memcpy(file->apart, file->bytes, file->size);
        }
        if (file->apart)
            count = std::min(count, apart_read_limit);
        std::memmove(buffer, (file->apart ? file->apart : file->bytes) + at, count);
    }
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
    std::free(file->apart);
    std::free(file->bytes);
    delete file;
}

int memory_close(void* cookie)
{
    MemoryFile* file = static_cast<MemoryFile*>(cookie);
    unlist_open(file);
    free_file(file);
    return 0;
}

// Font files are under 1 MB; a larger file is read from disk as it goes.
constexpr std::size_t memory_file_limit = std::size_t{64} << 20;

// The file's bytes, read whole into *bytes (malloc'd, *capacity bytes, a
// power of two larger than the file) and *size; false when it cannot be.
bool read_whole(int fd, off_t size_hint, char** bytes, std::size_t* size, std::size_t* capacity)
{
    // Room for one byte more than the size, so that a file that has not
    // grown is read in one call and its end seen in the next. The pages
    // past the file's end are never touched, and so never take memory.
    std::size_t room = std::bit_ceil(static_cast<std::size_t>(size_hint) + 1);
    char* data = static_cast<char*>(std::malloc(room));
    std::size_t have = 0;
    while (data) {
        if (have == room) {
            const std::size_t larger_room = std::min(room * 2, std::bit_ceil(memory_file_limit + 1));
            char* larger = have < larger_room ? static_cast<char*>(std::realloc(data, larger_room)) : nullptr;
            if (!larger)
                break;
            data = larger;
            room = larger_room;
        }
        const ssize_t got = pread(fd, data + have, room - have, static_cast<off_t>(have));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        if (got == 0) {
            *bytes = data;
            *size = have;
            *capacity = room;
            return true;
        }
        have += static_cast<std::size_t>(got);
        if (have > memory_file_limit)
            break;
    }
    std::free(data);
    return false;
}

} // namespace

std::FILE* memory_stream(int fd, off_t size_hint)
{
    if (size_hint < 0 || static_cast<std::uint64_t>(size_hint) > memory_file_limit)
        return nullptr;
    MemoryFile* file = new (std::nothrow) MemoryFile{nullptr, 0, 0, 0, nullptr, nullptr, nullptr};
    if (!file)
        return nullptr;
    std::FILE* stream = nullptr;
    if (read_whole(fd, size_hint, &file->bytes, &file->size, &file->capacity))
        stream = fopencookie(file, "r", {memory_read, nullptr, memory_seek, memory_close});
    if (!stream) {
        free_file(file);
        return nullptr;
    }
    list_open(file);
    // The stream leaves the buffer before its close frees it.
    (void)std::setvbuf(stream, file->bytes, _IOFBF, file->capacity);
    (void)__fsetlocking(stream, FSETLOCKING_BYCALLER);
    // The first refill, of the whole block at 0, fills the buffer: from then
    // on every seek finds it full and refills the same.
    if (const int first = std::getc(stream); first != EOF)
        (void)std::ungetc(first, stream);
    else
        std::clearerr(stream);
    // Only read from: a failed close loses nothing.
    (void)close(fd);
    return stream;
}

} // namespace platform
