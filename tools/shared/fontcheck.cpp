/*
 * Opens each font file of the wanted dot size for reading and closes it at once, stopping at the
 * first that fails; a size that no layout entry has gives true.
 */
#include "tools/shared/fontcheck.hpp"

#include <cstdio>
#include <string>

#include "font/fontlayout.hpp"
#include "platform/files/dosfile.hpp"

namespace toolshared {

bool font_set_opens(int dots)
{
    for (const FontFileLayout& file : fontlayout) {
        if (file.dots != dots)
            continue;
        const std::string path = std::string("c:\\et3\\") + file.name;
        std::FILE* stream = dosfopen(path.c_str(), "rb");
        if (!stream)
            return false;
        // Read from only: a failed close loses nothing.
        (void)std::fclose(stream);
    }
    return true;
}

} // namespace toolshared
