// Loaded into a program under test with LD_PRELOAD. Its fclose closes
// the stream as ever, but when the stream's file is named FAIL_CLOSE_OF
// (the last part of its path, exactly) it then reports failure: EOF, with
// errno EIO, as a close that lost the data in its way would.
//
// A stream on a descriptor is named by the descriptor's path. A stream
// served from memory (fopencookie) has no descriptor: it takes the name of
// the file last read with pread before it was made, which is how the DOS
// files of the stand-in are loaded.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t name_bytes = 256;
constexpr int remembered = 16;

// The last part of the path of fd into name; false when it has none.
bool fd_name(int fd, char (&name)[name_bytes])
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return false;
    target[n] = '\0';
    const char* last = std::strrchr(target, '/');
    std::snprintf(name, sizeof name, "%s", last ? last + 1 : target);
    return true;
}

char last_read[name_bytes];

struct CookieStream {
    std::FILE* stream;
    char name[name_bytes];
};
CookieStream cookie_streams[remembered];

void remember_read(int fd)
{
    if (!fd_name(fd, last_read))
        last_read[0] = '\0';
}

} // namespace

extern "C" ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset)
{
    using Pread = ssize_t (*)(int, void*, std::size_t, off_t);
    static const auto real = reinterpret_cast<Pread>(dlsym(RTLD_NEXT, "pread"));
    remember_read(fd);
    return real(fd, buffer, count, offset);
}

extern "C" ssize_t pread64(int fd, void* buffer, std::size_t count, off_t offset)
{
    using Pread = ssize_t (*)(int, void*, std::size_t, off_t);
    static const auto real = reinterpret_cast<Pread>(dlsym(RTLD_NEXT, "pread64"));
    remember_read(fd);
    return real(fd, buffer, count, offset);
}

extern "C" std::FILE* fopencookie(void* cookie, const char* mode, cookie_io_functions_t functions)
{
    using Fopencookie = std::FILE* (*)(void*, const char*, cookie_io_functions_t);
    static const auto real = reinterpret_cast<Fopencookie>(dlsym(RTLD_NEXT, "fopencookie"));
    std::FILE* stream = real(cookie, mode, functions);
    if (stream) {
        for (CookieStream& slot : cookie_streams) {
            if (!slot.stream) {
                slot.stream = stream;
                std::snprintf(slot.name, sizeof slot.name, "%s", last_read);
                break;
            }
        }
    }
    return stream;
}

extern "C" int fclose(std::FILE* stream)
{
    using Fclose = int (*)(std::FILE*);
    static const auto real = reinterpret_cast<Fclose>(dlsym(RTLD_NEXT, "fclose"));
    bool fail = false;
    const char* wanted = std::getenv("FAIL_CLOSE_OF");
    if (wanted && stream) {
        char name[name_bytes] = "";
        bool named = fd_name(fileno(stream), name);
        for (CookieStream& slot : cookie_streams) {
            if (slot.stream == stream) {
                std::snprintf(name, sizeof name, "%s", slot.name);
                named = true;
                slot.stream = nullptr;
            }
        }
        fail = named && std::strcmp(name, wanted) == 0;
    }
    const int result = real(stream);
    if (!fail)
        return result;
    errno = EIO;
    return EOF;
}
