/*
 * Fills a temporary directory with font files, cuts three short, then points BIG5VGA_DRIVE_C at
 * it.
 */
#include "fuzz/fontdrive.hpp"

#include <cstdlib>

#include "fuzz/fuzzinput.hpp"
#include "tests/support/screenmodel.hpp"
#include "tests/support/tempdir.hpp"

namespace fuzz {

void make_font_drive()
{
    // Removed at exit with everything in it.
    static const testsupport::TempDir drive;
    // Constructed after drive, so destroyed before it, while the directory still exists.
    static testsupport::FontDrive fonts(drive.path(), testsupport::random_record_bytes(20240611));
    // 7217 bytes: 100 whole 72-byte records and 17 bytes of the next.
    fonts.truncate("SPCFSUPP.24", 100 * 72 + 17);
    fonts.truncate("STDFONT.15", 5000 * 30 + 3);
    fonts.truncate("ASCFONT.15", 200 * 15);
    // The final 1 replaces a value already in the environment.
    FUZZ_CHECK(setenv("BIG5VGA_DRIVE_C", drive.str().c_str(), 1) == 0, "cannot set BIG5VGA_DRIVE_C");
}

} // namespace fuzz
