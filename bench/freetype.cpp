/*
 * Opens a wide and a narrow face with FreeType and turns single characters of them into one-bit
 * bitmaps, which paste puts at the glyph's place. open does the work that is needed once: it finds
 * the files, sets the sizes and keeps each face's ascender, so that draw has only to load, render
 * and place. A set exists only if both faces opened and took their sizes, so draw uses them
 * without checking.
 */
#include "bench/freetype.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "bench/paste.hpp"
#include "tools/mkfont/fontlocate.hpp"

namespace bench {

struct FreeTypeSet::Faces {
    FT_Library library = nullptr;
    FT_Face wide = nullptr;
    FT_Face narrow = nullptr;
    int wideascender = 0;
    int narrowascender = 0;

    // The faces go before the library, because FT_Done_FreeType also destroys the faces still open
    // in it. Each pointer is tested because open may give up with only some of them set.
    ~Faces()
    {
        if (wide)
            FT_Done_Face(wide);
        if (narrow)
            FT_Done_Face(narrow);
        if (library)
            FT_Done_FreeType(library);
    }
};

namespace {

// A bitmap-only face takes a size only where it has a strike of it.
bool setsize(FT_Face face, int pixels) { return FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) == 0; }

bool has_strike(FT_Face face, int pixels)
{
    for (int i = 0; i < face->num_fixed_sizes; ++i)
        if (face->available_sizes[i].height == pixels)
            return true;
    return false;
}

FT_Face openface(FT_Library library, const std::string& name, std::string* error)
{
    const std::optional<mkfont::FontLocation> where = mkfont::locate_font(name, error);
    if (!where)
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library, where->file.c_str(), where->face, &face) != 0) {
        *error = "FreeType cannot open " + where->file;
        return nullptr;
    }
    return face;
}

} // namespace

std::unique_ptr<FreeTypeSet> FreeTypeSet::open(int dots, std::string* error)
{
    std::unique_ptr<FreeTypeSet> set(new FreeTypeSet);
    set->faces_ = std::make_unique<Faces>();
    Faces& f = *set->faces_;
    if (FT_Init_FreeType(&f.library) != 0) {
        *error = "FreeType cannot start";
        return nullptr;
    }
    f.wide = openface(f.library, "AR PL UMing TW", error);
    // The narrow face is not tried once the wide one has failed, so *error keeps the first
    // message.
    f.narrow = f.wide ? openface(f.library, "Terminus", error) : nullptr;
    if (!f.wide || !f.narrow)
        return nullptr;
    // With dots 15 the narrow face is set to 16 pixels if it has that strike, else to 15.
    const int narrowpixels = dots == 24 ? 24 : has_strike(f.narrow, 16) ? 16 : 15;
    if (!setsize(f.wide, dots) || !setsize(f.narrow, narrowpixels)) {
        *error = "FreeType cannot size the faces";
        return nullptr;
    }
    // FreeType gives metrics in 64ths of a pixel: 832 becomes 13.
    f.wideascender = static_cast<int>(f.wide->size->metrics.ascender >> 6);
    f.narrowascender = static_cast<int>(f.narrow->size->metrics.ascender >> 6);
    set->wideform_ = has_strike(f.wide, dots) ? "bitmaps" : "outlines";
    return set;
}

FreeTypeSet::~FreeTypeSet() = default;

bool FreeTypeSet::draw(const Glyph& glyph)
{
    const FT_Face face = glyph.wide ? faces_->wide : faces_->narrow;
    if (FT_Load_Char(face, glyph.character, FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO) != 0)
        return false;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // A character without ink, such as a space, has no rows and counts as drawn.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO || bitmap.pitch < 0)
        return bitmap.rows == 0;
    const int ascender = glyph.wide ? faces_->wideascender : faces_->narrowascender;
    // bitmap_top counts upwards from the baseline: with ascender 13 and top 11, the first row
    // lands at y + 2.
    paste(bitmap.buffer, static_cast<int>(bitmap.rows), bitmap.pitch, glyph.x + slot->bitmap_left,
          glyph.y + ascender - slot->bitmap_top, glyph.colour);
    return true;
}

} // namespace bench
