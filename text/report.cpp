/*
 * Formats a message in memory and writes it to standard error as one line, with controls in both
 * the program name and the message spelled out.
 */
#include "text/report.hpp"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "text/controls.hpp"

namespace platform {

void report(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The measuring call uses up args, so the second call needs its own copy.
    va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A formatting error gives a negative size and leaves the message empty.
    std::string line(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    if (size > 0)
        std::vsnprintf(line.data(), line.size() + 1, format, again);
    va_end(again);
    std::fprintf(stderr, "%s: %s\n", shown_controls(program_invocation_short_name).c_str(),
                 shown_controls(line).c_str());
}

} // namespace platform
