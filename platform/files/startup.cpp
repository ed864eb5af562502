// What the stand-in machine does for every program before main and after
// its end, as DOS gave every program its standard handles. The build links
// this file into every program that uses the platform library (by its
// symbol below), though nothing calls it.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "text/report.hpp"

namespace {

// A closed descriptor 0, 1 or 2 gets /dev/null, opened for reading only:
// standard input is then at its end, a write to standard output or error
// fails with EBADF as on the closed descriptor, and no file the program
// opens later can land there, to be read as keys or written over.
void fill_closed_standard_descriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lower descriptors are open, so open gives this one; when it
        // fails there is nothing to put there.
        if (open("/dev/null", O_RDONLY | O_NOCTTY) < 0)
            return;
    }
}

// At the end, whatever the exit status: what standard output could not
// take (a full disk, a closed descriptor) is said on standard error. The
// status stays as the program set it.
void check_standard_output()
{
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    if (flushed && !std::ferror(stdout))
        return;
    if (!flushed && error != 0)
        platform::report("cannot write to standard output: %s", std::strerror(error));
    else
        platform::report("cannot write to standard output");
}

} // namespace

// Before the program's own static objects are made, so that none of them
// opens a file onto a standard descriptor.
extern "C" [[gnu::constructor(101)]] void big5vga_platform_startup()
{
    fill_closed_standard_descriptors();
    // Registered first, so it runs after every other handler has written.
    if (std::atexit(check_standard_output) != 0)
        platform::report("cannot watch standard output: atexit failed");
}
