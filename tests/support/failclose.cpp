// Loaded into a program under test with LD_PRELOAD. Its fclose closes
// the stream as ever, but when the stream's file is named FAIL_CLOSE_OF
// (the last part of its path, exactly) it then reports failure: EOF, with
// errno EIO, as a close that lost the data in its way would.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int fclose(std::FILE* stream)
{
    using Fclose = int (*)(std::FILE*);
    static const auto real = reinterpret_cast<Fclose>(dlsym(RTLD_NEXT, "fclose"));
    bool fail = false;
    const char* name = std::getenv("FAIL_CLOSE_OF");
    if (name && stream) {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fileno(stream));
        char target[4096];
        const ssize_t n = readlink(link, target, sizeof target - 1);
        if (n > 0) {
            target[n] = '\0';
            const char* last = std::strrchr(target, '/');
            fail = last && std::strcmp(last + 1, name) == 0;
        }
    }
    const int result = real(stream);
    if (!fail)
        return result;
    errno = EIO;
    return EOF;
}
