#pragma once

#include <optional>
#include <string>

namespace mkfont {

// A face of a font file: the file and the face's number in it (0 for a
// file of one face; a collection such as uming.ttc holds several).
struct FontLocation {
    std::string file;
    int face = 0;
};

// Finds the face that font names: an existing file's path, or else a
// fontconfig pattern ("AR PL UMing TW", "Terminus:style=Bold"); either may
// end in ":N" to pick face N. A pattern must match an installed font of
// the family it asks for: fontconfig's nearest substitute (some other
// family) is not taken. On failure returns nullopt and sets *error to one
// line saying why.
std::optional<FontLocation> locate_font(const std::string& font, std::string* error);

// Lets fontconfig free what locate_font made it load; call once after the
// last lookup.
void end_font_lookup();

} // namespace mkfont
