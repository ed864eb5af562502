#pragma once

#include <sys/types.h>

#include <cstdio>

namespace platform {

// The regular file open on fd, read whole (up to 64 MiB) and served from
// memory as a stream for reading: its seeks and reads act as a file's do,
// past the end too, and cost no system call. fd is closed. The stream
// takes no lock: it belongs to one thread at a time, as a DOS program's
// files do. nullptr, fd untouched and at its start, when the file is too
// large or cannot be read whole: a stream from disk then meets the failure
// where the system reads, as it would on DOS.
std::FILE* memory_stream(int fd, off_t size_hint);

} // namespace platform
