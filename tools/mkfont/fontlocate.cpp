/*
 * Turns a font name into a file path and a face number, trying the disk before fontconfig. A
 * trailing ":N" is split off first, and the name is tested as a file both without and with that
 * suffix. A name that is no file but holds a slash ends in an error, and anything else goes to
 * fontconfig as a pattern. Fontconfig's loaded state is shared by successive lookups until
 * end_font_lookup releases it.
 */
#include "tools/mkfont/fontlocate.hpp"

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

#include "text/quote.hpp"

namespace mkfont {
namespace {

struct PatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

// Splits a trailing ":N" off font; face is -1 when there is none.
void split_face(const std::string& font, std::string* name, int* face)
{
    *name = font;
    *face = -1;
    const std::size_t colon = font.rfind(':');
    // At most four digits may follow the colon, so n stays within 9999 and cannot overflow.
    // "a.ttc:3" gives "a.ttc" and 3; "Terminus:style=Bold" is left whole, with face -1.
    if (colon == std::string::npos || colon + 1 == font.size() || font.size() - colon > 5)
        return;
    int n = 0;
    for (std::size_t i = colon + 1; i < font.size(); ++i) {
        if (font[i] < '0' || font[i] > '9')
            return;
        n = n * 10 + (font[i] - '0');
    }
    *name = font.substr(0, colon);
    *face = n;
}

bool is_file(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Family names compare as fontconfig compares them: case and blanks aside.
bool same_family(const FcChar8* a, const FcChar8* b)
{
    // Blanks are skipped before the end is tested, so trailing ones do not count either; s stays
    // on the terminating 0.
    auto next = [](const FcChar8*& s) {
        while (*s == ' ')
            ++s;
        const int c = *s;
        if (c)
            ++s;
        // FcToLower is a macro that reads its argument more than once.
        return FcToLower(c);
    };
    for (;;) {
        const int ca = next(a);
        const int cb = next(b);
        if (ca != cb)
            return false;
        if (ca == 0)
            return true;
    }
}

bool family_matches(FcPattern* wanted, FcPattern* found)
{
    FcChar8* want;
    if (FcPatternGetString(wanted, FC_FAMILY, 0, &want) != FcResultMatch)
        return true; // the pattern names no family: any match will do
    FcChar8* have;
    // A font can carry several family names, so one match among them is enough.
    for (int i = 0; FcPatternGetString(found, FC_FAMILY, i, &have) == FcResultMatch; ++i)
        if (same_family(want, have))
            return true;
    return false;
}

std::optional<FontLocation> from_fontconfig(const std::string& pattern, int face, const std::string& font,
                                           std::string* error)
{
    if (!FcInit()) {
        *error = "cannot start fontconfig to look up font '" + font + "'";
        return std::nullopt;
    }
    Pattern wanted(FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str())));
    if (!wanted) {
        *error = "'" + font + "' is neither a font file nor a fontconfig pattern";
        return std::nullopt;
    }
    FcConfigSubstitute(nullptr, wanted.get(), FcMatchPattern);
    FcDefaultSubstitute(wanted.get());
    FcResult result;
    Pattern found(FcFontMatch(nullptr, wanted.get(), &result));
    FcChar8* file;
    int index = 0;
    // The null test must come first, since family_matches reads the found pattern.
    if (!found || !family_matches(wanted.get(), found.get()) ||
        FcPatternGetString(found.get(), FC_FILE, 0, &file) != FcResultMatch) {
        *error = "no installed font matches '" + font + "'";
        return std::nullopt;
    }
    FcPatternGetInteger(found.get(), FC_INDEX, 0, &index);
    // The path belongs to the found pattern, so it is copied into the location before that is
    // destroyed. An explicit ":N" wins over fontconfig's index.
    FontLocation location{reinterpret_cast<const char*>(file), face >= 0 ? face : index};
    return location;
}

} // namespace

std::optional<FontLocation> locate_font(const std::string& font, std::string* error)
{
    if (font.empty()) {
        *error = "an empty font name";
        return std::nullopt;
    }
    std::string name;
    int face;
    split_face(font, &name, &face);
    if (face >= 0 && is_file(name))
        return FontLocation{name, face};
    // Reached also for a file whose own name ends in ":3", when no file exists without that
    // ending.
    if (is_file(font))
        return FontLocation{font, 0};
    // A name with a slash is meant as a path: say why it cannot be used
    // instead of handing it to fontconfig.
    if (font.find('/') != std::string::npos) {
        struct stat st;
        const std::string& path = face >= 0 ? name : font;
        if (::stat(path.c_str(), &st) != 0)
            *error = "font file " + platform::quoted(path) + ": " + std::strerror(errno);
        else
            *error = "font file " + platform::quoted(path) + ": not a regular file";
        return std::nullopt;
    }
    return from_fontconfig(name, face, font, error);
}

// Locations already returned stay valid, as they hold their own strings.
void end_font_lookup() { FcFini(); }

} // namespace mkfont
