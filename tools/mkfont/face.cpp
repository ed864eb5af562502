#include "tools/mkfont/face.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ERRORS_H
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>

#include "text/quote.hpp"

namespace mkfont {

// The face and what it stands on: the library it was opened with and the
// descriptor FreeType reads the file through.
struct Face::FreeTypeFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_StreamRec stream{};
    int fd = -1;
    ~FreeTypeFace()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
        if (fd >= 0)
            close(fd);
    }
};

namespace {

// FreeType's own list of its errors and their texts, from fterrdef.h, made
// into a table as fterrors.h describes; FT_Error_String has the texts only
// when FreeType was built with them (Debian's is not).
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {e, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST {0, nullptr}};
const struct {
    int code;
    const char* text;
} freetype_errors[] =
#include FT_ERRORS_H

} // namespace

std::string ft_error(int error, int face)
{
    // The errors a user meets, in words that say what to do about them.
    switch (FT_ERROR_BASE(error)) {
    case FT_Err_Unknown_File_Format: return "not a font file";
    case FT_Err_Invalid_File_Format:
    case FT_Err_Invalid_Table:
    case FT_Err_Invalid_Offset:
    case FT_Err_Table_Missing:
    case FT_Err_Invalid_Character_Code:
    case FT_Err_Invalid_Glyph_Index: return "the font file is damaged";
    case FT_Err_Invalid_Argument:
        if (face >= 0)
            return "the file has no face " + std::to_string(face);
        break;
    case FT_Err_Cannot_Open_Resource:
    case FT_Err_Cannot_Open_Stream: return "cannot open it";
    // Reads past the end of the file: too short for what it claims to be.
    case FT_Err_Invalid_Stream_Read:
    case FT_Err_Invalid_Stream_Seek:
    case FT_Err_Invalid_Stream_Operation: return "not a font file, or one cut short";
    case FT_Err_Invalid_Pixel_Size: return "it cannot be drawn at that size";
    case FT_Err_Unimplemented_Feature: return "it needs a feature this FreeType lacks";
    default: break;
    }
    if (const char* text = FT_Error_String(error))
        return text;
    for (const auto& known : freetype_errors)
        if (known.text && known.code == FT_ERROR_BASE(error))
            return known.text;
    return "FreeType error " + std::to_string(error);
}

namespace {

// FreeType reads the file through the descriptor opened below.
unsigned long read_stream(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count)
{
    const int fd = static_cast<int>(stream->descriptor.value);
    if (count == 0) // a seek: 0 when it lands inside the file
        return offset <= stream->size ? 0 : 1;
    unsigned long got = 0;
    while (got < count) {
        const ssize_t n = pread(fd, buffer + got, count - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<unsigned long>(n);
    }
    return got;
}

void close_stream(FT_Stream) {}

// The set pixels of a FreeType bitmap, monochrome or grey (half way and up
// counts as set), cut to their bounding box; *dx and *dy say where the box
// starts within the bitmap.
Cell cropped(const FT_Bitmap& bitmap, int* dx, int* dy)
{
    const int width = static_cast<int>(bitmap.width);
    const int rows = static_cast<int>(bitmap.rows);
    auto ink = [&](int x, int y) {
        const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
            return ((row[x / 8] >> (7 - x % 8)) & 1) != 0;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
            return row[x] >= 128;
        return false;
    };
    int x0 = width, y0 = rows, x1 = -1, y1 = -1;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x)
            if (ink(x, y)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    if (x1 < 0) {
        *dx = *dy = 0;
        return Cell();
    }
    Cell cell(x1 - x0 + 1, y1 - y0 + 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (ink(x, y))
                cell.set(x - x0, y - y0);
    *dx = x0;
    *dy = y0;
    return cell;
}

} // namespace

std::unique_ptr<Face> Face::open(const FontLocation& where, std::string* error)
{
    std::unique_ptr<Face> face(new Face);
    face->ft_ = std::make_unique<FreeTypeFace>();
    FreeTypeFace& ft = *face->ft_;
    face->name_ = platform::quoted(where.file) + ":" + std::to_string(where.face);
    // Only a regular file is read: opened without waiting (a FIFO or a
    // device in its place would block or never end), then looked at.
    ft.fd = ::open(where.file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (ft.fd < 0 || fstat(ft.fd, &st) != 0) {
        *error = "cannot read font " + face->name_ + ": " + std::strerror(errno);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = "cannot read font " + face->name_ + ": not a regular file";
        return nullptr;
    }
    if (FT_Error e = FT_Init_FreeType(&ft.library)) {
        *error = "cannot start FreeType: " + ft_error(e);
        return nullptr;
    }
    ft.stream.descriptor.value = ft.fd;
    ft.stream.size = static_cast<unsigned long>(st.st_size);
    ft.stream.read = read_stream;
    ft.stream.close = close_stream;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &ft.stream;
    if (FT_Error e = FT_Open_Face(ft.library, &args, where.face, &ft.face)) {
        *error = "cannot read font " + face->name_ + ": " + ft_error(e, where.face);
        return nullptr;
    }
    if (!ft.face->charmap) {
        *error = "font " + face->name_ + " has no Unicode character map";
        return nullptr;
    }
    return face;
}

Face::~Face() = default;

bool Face::has(char32_t c) const { return FT_Get_Char_Index(ft_->face, c) != 0; }

int Face::ascender() const { return static_cast<int>((ft_->face->size->metrics.ascender + 32) >> 6); }

bool Face::scalable() const { return FT_IS_SCALABLE(ft_->face); }

bool Face::has_strike(int pixels) const
{
    const FT_Face f = ft_->face;
    for (int i = 0; i < f->num_fixed_sizes; ++i)
        if ((f->available_sizes[i].y_ppem + 32) >> 6 == pixels)
            return true;
    return false;
}

bool Face::use(Drawing drawing, std::string* error)
{
    const FT_Face f = ft_->face;
    if (drawing.strike)
        for (int i = 0; i < f->num_fixed_sizes; ++i)
            if ((f->available_sizes[i].y_ppem + 32) >> 6 == drawing.pixels) {
                if (FT_Error e = FT_Select_Size(f, i)) {
                    *error = "font " + name_ + ": cannot select its " + std::to_string(drawing.pixels) +
                             "-pixel strike: " + ft_error(e);
                    return false;
                }
                outlineonly_ = false;
                return true;
            }
    if (!scalable()) {
        *error = "font " + name_ + " has neither outlines nor a " + std::to_string(drawing.pixels) + "-pixel strike";
        return false;
    }
    if (FT_Error e = FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(drawing.pixels))) {
        *error = "font " + name_ + ": cannot set " + std::to_string(drawing.pixels) + " pixels: " + ft_error(e);
        return false;
    }
    outlineonly_ = !drawing.strike;
    return true;
}

std::optional<Ink> Face::draw(char32_t c)
{
    const FT_Face f = ft_->face;
    const FT_UInt glyph = FT_Get_Char_Index(f, c);
    if (glyph == 0)
        return std::nullopt;
    // FreeType tries the selected strike first and falls back to the
    // outline at the strike's size, autohinted, for a glyph not in it.
    FT_Int32 flags = FT_LOAD_TARGET_MONO | FT_LOAD_FORCE_AUTOHINT;
    if (outlineonly_)
        flags |= FT_LOAD_NO_BITMAP;
    if (FT_Load_Glyph(f, glyph, flags) != 0)
        return std::nullopt;
    Ink ink;
    ink.outline = f->glyph->format != FT_GLYPH_FORMAT_BITMAP;
    if (ink.outline && FT_Render_Glyph(f->glyph, FT_RENDER_MODE_MONO) != 0)
        return std::nullopt;
    int dx, dy;
    ink.bits = cropped(f->glyph->bitmap, &dx, &dy);
    ink.left = f->glyph->bitmap_left + dx;
    ink.top = f->glyph->bitmap_top - dy;
    ink.advance = static_cast<int>((f->glyph->advance.x + 32) >> 6);
    return ink;
}

} // namespace mkfont
