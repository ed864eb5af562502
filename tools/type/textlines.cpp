#include "tools/type/textlines.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "tools/type/bigfive.hpp"

namespace typetool {

bool read_input(const std::string& path, std::string* bytes, std::string* error)
{
    const bool standard = path == "-";
    const std::string name = standard ? "standard input" : "'" + path + "'";
    std::FILE* file = standard ? stdin : std::fopen(path.c_str(), "rb");
    if (!file) {
        *error = "cannot read " + name + ": " + std::strerror(errno);
        return false;
    }
    bytes->clear();
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes->append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    const int reason = errno;
    if (!standard)
        std::fclose(file);
    if (failed) {
        *error = "cannot read " + name + ": " + std::strerror(reason);
        return false;
    }
    return true;
}

bool text_lines(const std::string& bytes, Encoding from, std::vector<std::string>* lines, std::string* error)
{
    std::string_view rest = bytes;
    std::size_t bom = 0; // counted in line 1's byte numbers, as the file has it
    if (from == Encoding::utf8 && rest.substr(0, 3) == "\xEF\xBB\xBF") {
        bom = 3;
        rest.remove_prefix(bom);
    }

    BigFive converter;
    if (from == Encoding::utf8 && !converter.ready()) {
        *error = converter.error();
        return false;
    }

    lines->clear();
    for (std::size_t number = 1; !rest.empty(); ++number) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        const std::string where = "line " + std::to_string(number);
        if (const std::size_t nul = line.find('\0'); nul != std::string_view::npos) {
            *error = where + " holds a NUL byte (byte " + std::to_string(nul + 1) +
                     "), which would end the writer's string there";
            return false;
        }
        std::string text(line);
        if (from == Encoding::utf8) {
            std::string big5;
            if (const std::size_t bad = converter.convert(text, &big5); bad != std::string::npos) {
                const std::size_t byte = bad + 1 + (number == 1 ? bom : 0);
                *error = where + " is not valid UTF-8 (byte " + std::to_string(byte) + ")";
                return false;
            }
            text = std::move(big5);
        }
        if (text.size() > longest_line) {
            *error = where + " is " + std::to_string(text.size()) + " bytes long; a writer takes at most " +
                     std::to_string(longest_line);
            return false;
        }
        lines->push_back(std::move(text));
    }
    return true;
}

} // namespace typetool
