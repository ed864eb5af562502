#include "tools/type/linebreaks.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

namespace typetool {

struct LineBreaker::Iterators {
    std::unique_ptr<icu::BreakIterator> line;
    std::unique_ptr<icu::BreakIterator> cluster;
    icu::UnicodeString text; // the iterators keep a reference to it
};

LineBreaker::LineBreaker() : iterators_(std::make_unique<Iterators>())
{
    // Traditional Chinese, as Big5 is; ICU's rules for it are the
    // standard's own.
    const icu::Locale locale("zh", "TW");
    UErrorCode status = U_ZERO_ERROR;
    iterators_->line.reset(icu::BreakIterator::createLineInstance(locale, status));
    if (U_SUCCESS(status))
        iterators_->cluster.reset(icu::BreakIterator::createCharacterInstance(locale, status));
    ok_ = U_SUCCESS(status) && iterators_->line && iterators_->cluster;
    if (!ok_)
        error_ = std::string("cannot open ICU's line breaking rules: ") + u_errorName(status);
}

LineBreaker::~LineBreaker() = default;

std::vector<std::uint8_t> LineBreaker::marks(const std::u32string& line)
{
    std::vector<std::uint8_t> marks(line.size(), 0);
    if (line.empty() || !ok_)
        return marks;
    // Where each UTF-16 unit's character is; a boundary always falls on a
    // character's first unit.
    icu::UnicodeString& text = iterators_->text;
    text.remove();
    std::vector<std::uint32_t> character_at;
    character_at.reserve(line.size() + 1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char32_t c = line[i];
        const bool valid = c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
        text.append(static_cast<UChar32>(valid ? c : 0xFFFD));
        character_at.resize(static_cast<std::size_t>(text.length()), static_cast<std::uint32_t>(i));
    }
    character_at.push_back(static_cast<std::uint32_t>(line.size()));

    const auto mark = [&](icu::BreakIterator& iterator, std::uint8_t bit) {
        iterator.setText(text);
        for (std::int32_t at = iterator.first(); at != icu::BreakIterator::DONE; at = iterator.next()) {
            const std::uint32_t character = character_at[static_cast<std::size_t>(at)];
            if (character < line.size())
                marks[character] |= bit;
        }
    };
    mark(*iterators_->line, line_may_break);
    mark(*iterators_->cluster, cluster_starts);
    // A line's start is no place to break it.
    marks[0] = static_cast<std::uint8_t>((marks[0] & ~line_may_break) | cluster_starts);
    return marks;
}

} // namespace typetool
