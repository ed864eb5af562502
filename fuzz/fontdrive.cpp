#include "fuzz/fontdrive.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "font/fontlayout.hpp"
#include "fuzz/fuzzinput.hpp"

namespace fuzz {
namespace {

std::filesystem::path drive;

void remove_drive()
{
    std::error_code ignored;
    std::filesystem::remove_all(drive, ignored);
}

// How many bytes of each file to write: its full size, or a cut one.
std::size_t file_bytes(const FontFileLayout& file)
{
    const auto full = static_cast<std::size_t>(file.records) * static_cast<std::size_t>(file.recordbytes);
    const std::string name = file.name;
    if (name == "SPCFSUPP.24")
        return 100 * 72 + 17;
    if (name == "STDFONT.15")
        return 5000 * 30 + 3;
    if (name == "ASCFONT.15")
        return 200 * 15;
    return full;
}

} // namespace

void make_font_drive()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "big5vga-fuzz-XXXXXX").string();
    FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr, "cannot make a temporary directory");
    drive = pattern;
    std::atexit(remove_drive);
    std::filesystem::create_directory(drive / "et3");

    for (std::size_t f = 0; f < fontlayout.size(); ++f) {
        const FontFileLayout& file = fontlayout[f];
        std::string bytes(file_bytes(file), '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const std::size_t record = i / static_cast<std::size_t>(file.recordbytes);
            bytes[i] = static_cast<char>((record * 131 + i * 29 + f * 7) | 0x81);
        }
        std::ofstream out(drive / "et3" / file.name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        FUZZ_CHECK(out.good(), "cannot write %s", file.name);
    }
    FUZZ_CHECK(setenv("BIG5VGA_DRIVE_C", drive.c_str(), 1) == 0, "cannot set BIG5VGA_DRIVE_C");
}

} // namespace fuzz
