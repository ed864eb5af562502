#include "tools/export/sheet.hpp"

#include <array>

#include "tools/sheet/sheet.hpp"

namespace fontexport {

Sheet make_sheet(const SourceSet* set24, const SourceSet* set15, std::string* error)
{
    Sheet out;
    // Without marks the sheet marks a record without ink blank, any other
    // a glyph: what a file read from a disk can say of its records.
    std::array<sheet::SheetFile, 8> files{};
    for (sheet::SheetFile& f : files)
        f.shown = false;
    std::array<sheet::SheetFile, 2> uao{};
    for (sheet::SheetFile& f : uao)
        f.shown = false;
    for (const SourceSet* set : {set24, set15}) {
        if (!set)
            continue;
        // The file of our own, when the directory has it.
        if (set->uao) {
            sheet::SheetFile& f = uao[set->dots == 24 ? 0 : 1];
            f.bytes = set->uao->bytes;
            f.shown = true;
            for (int r = 0; r < set->uao->layout->records; ++r) {
                ++out.records;
                out.blank += set->uao->blank(r);
            }
        }
        for (const SourceFile& file : set->files) {
            sheet::SheetFile& f = files[static_cast<std::size_t>(file.layout - fontlayout.data())];
            f.bytes = file.bytes;
            f.shown = true;
            for (int r = 0; r < file.layout->records; ++r) {
                ++out.records;
                out.blank += file.blank(r);
            }
        }
    }
    out.png = sheet::sheet_png(files, uao, error);
    return out;
}

} // namespace fontexport
