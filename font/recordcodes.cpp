/*
 * Inverts big5index for one file by trying all byte pairs and storing each code at the record its
 * index leads to.
 */
#include "font/recordcodes.hpp"

#include "font/big5index.hpp"

std::vector<std::uint16_t> recordcodes(const FontFileLayout& file)
{
    std::vector<std::uint16_t> codes(static_cast<std::size_t>(file.records), 0);
    for (unsigned lead = 0; lead < 256; ++lead)
        for (unsigned trail = 0; trail < 256; ++trail) {
            const int record =
                big5index(static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail)) - file.firstindex;
            // Drops pairs of other files and invalid ones: index 0 gives a negative record, and
            // for SPCFSUPP index 0x8400 gives 1023, past its 365 records.
            if (record >= 0 && record < file.records)
                codes[static_cast<std::size_t>(record)] = static_cast<std::uint16_t>(lead << 8 | trail);
        }
    return codes;
}
