#pragma once

#include <string>
#include <vector>

namespace mkfont {

inline constexpr const char* default_cjk_font = "AR PL UMing TW";
inline constexpr const char* default_single_font = "Terminus";
// The Debian packages that install them.
inline constexpr const char* default_cjk_package = "fonts-arphic-uming";
inline constexpr const char* default_single_package = "fonts-terminus-otb";

// The fonts asked, in turn after the double-byte one, for the characters of
// the codes the eight files lack (font/uaofont.hpp), and their packages:
// fontconfig's own fallback for CJK on Debian.
struct FallbackFont {
    const char* name;
    const char* package;
};
inline constexpr FallbackFont fallback_fonts[] = {
    {"Droid Sans Fallback", "fonts-droid-fallback"},
    {"DejaVu Sans", "fonts-dejavu-core"},
};

struct Options {
    std::string cjk = default_cjk_font;
    std::string single = default_single_font;
    std::string sheet;  // empty: no preview sheet
    std::string outdir;
    bool quiet = false; // no progress bar, no table: only errors
    bool help = false;
    bool version = false;
};

// The usage text that --help prints.
std::string usage();

// Reads the arguments after the program's name into *options with the
// tools' shared parser (tools/shared/arguments.hpp). On a mistake returns
// false with one line in *error, without the program's name or
// "(try --help)".
bool parse_options(const std::vector<std::string>& args, Options* options, std::string* error);

} // namespace mkfont
