#include "tools/export/sheet.hpp"

#include "tools/mkfont/build.hpp"
#include "tools/mkfont/recordcodes.hpp"
#include "tools/mkfont/sheet.hpp"

namespace fontexport {

std::vector<std::uint8_t> sheetpng(const SourceSet* set24, const SourceSet* set15, int* records, int* blank)
{
    *records = 0;
    *blank = 0;
    mkfont::FontSet sheet;
    for (std::size_t i = 0; i < file_shapes.size(); ++i) {
        const FileShape& shape = file_shapes[i];
        const SourceSet* set = shape.dots == 24 ? set24 : set15;
        mkfont::FontFile& out = sheet.files[i];
        out.name = shape.name;
        out.dots = shape.dots;
        out.wide = shape.wide;
        std::vector<std::uint16_t> codes;
        if (shape.wide) {
            for (const mkfont::WideWindow& w : mkfont::wide_windows)
                if (w.first == shape.first)
                    codes = mkfont::recordcodes(w);
        } else {
            for (int b = 0; b < shape.records; ++b)
                codes.push_back(static_cast<std::uint16_t>(b));
        }
        out.records.resize(codes.size());
        const SourceFile* file = set ? &set->files[i % 4] : nullptr;
        for (std::size_t r = 0; r < codes.size(); ++r) {
            mkfont::Record& rec = out.records[r];
            rec.code = codes[r];
            if (!file)
                continue; // no cell: nothing drawn
            const int record = static_cast<int>(r);
            rec.cell = mkfont::Cell(shape.width, shape.height);
            const std::uint8_t* bytes = file->record(record);
            for (int y = 0; y < shape.height; ++y)
                for (int x = 0; x < shape.width; ++x)
                    rec.cell.set(x, y, (bytes[y * shape.rowbytes() + x / 8] >> (7 - x % 8)) & 1);
            const bool isblank = file->blank(record);
            rec.outcome = isblank ? mkfont::Outcome::nochar : mkfont::Outcome::glyph;
            ++*records;
            *blank += isblank;
        }
    }
    return mkfont::sheetpng(sheet);
}

} // namespace fontexport
