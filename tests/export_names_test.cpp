#include <gtest/gtest.h>

#include <string>

#include "tools/export/bdf.hpp"

namespace {

// A family name goes into the XLFD FONT name, whose fields are split at
// '-' and may not hold ? * , or ", and into a quoted property.
TEST(ExportNames, FamilyNamesFitAnXlfdField)
{
    const struct {
        std::string from, family;
    } cases[] = {
        {"eten", "eten"},
        {"Old-Disk", "Old Disk"},
        {"  a*b?c,d\"e  ", "a b c d e"},
        {"tab\there", "tab here"},
        {"\xE4\xB8\xAD-ok", "ok"},
        {"", "big5vga"},
        {"---", "big5vga"},
        {"\xE4\xB8\xAD\xE6\x96\x87", "big5vga"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fontexport::family_name(c.from), c.family) << c.from;
}

} // namespace
