/*
 * Pairs each record of a font file with its Unicode character. open() hands out a map only once
 * both iconv converters work, and records() then picks the source by file: code page 437, the
 * Big5-UAO tables or those converters.
 */
#include "tools/export/unicodemap.hpp"

#include <optional>

#include "font/recordcodes.hpp"
#include "font/uaofont.hpp"
#include "text/big5uao.hpp"
#include "text/cp437.hpp"
#include "tools/shared/charset.hpp"

namespace fontexport {

struct UnicodeMap::Converters {
    toolshared::CharDecoder big5{"BIG5"};
    toolshared::CharDecoder hkscs{"BIG5-HKSCS"};
};

UnicodeMap::UnicodeMap(std::unique_ptr<Converters> c) : c_(std::move(c)) {}

// Defined here because unique_ptr can delete Converters only where that type is complete.
UnicodeMap::~UnicodeMap() = default;

std::unique_ptr<UnicodeMap> UnicodeMap::open(std::string* error)
{
    auto c = std::make_unique<Converters>();
    if (!c->big5.ok() || !c->hkscs.ok()) {
        *error = "iconv lacks a converter this tool needs (BIG5 or BIG5-HKSCS)";
        return nullptr;
    }
    // make_unique cannot reach the private constructor.
    return std::unique_ptr<UnicodeMap>(new UnicodeMap(std::move(c)));
}

std::vector<RecordChar> UnicodeMap::records(const FontFileLayout& file)
{
    std::vector<RecordChar> out;
    if (!file.doublebyte()) {
        for (int b = 0; b < file.records; ++b) {
            const auto byte = static_cast<std::uint8_t>(b);
            out.push_back({byte, platform::cp437[byte]});
        }
        return out;
    }
    if (file.kind == FontKind::uao) {
        // The codes the eight files lack: the Big5-UAO tables' characters.
        for (int r = 0; r < file.records; ++r) {
            const std::uint16_t code = uaorecordcode(r);
            out.push_back({code, platform::uao_decode(code)});
        }
        return out;
    }
    const bool supp = file.kind == FontKind::supplementary;
    for (const std::uint16_t code : recordcodes(file)) {
        // Lead byte first: code 0xA440 becomes A4 40.
        const char bytes[] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        std::optional<char32_t> c = supp ? c_->hkscs.decode({bytes, 2}) : std::nullopt;
        // First choice for standard files, fallback for supplementary codes that HKSCS does not
        // decode.
        if (!c)
            c = c_->big5.decode({bytes, 2});
        // Code 0 gives character 0 whatever the converter returned.
        out.push_back({code, code ? c.value_or(0) : 0});
    }
    return out;
}

} // namespace fontexport
