#include <gtest/gtest.h>

#include <string>

#include "font/fontfiles.hpp"
#include "tests/support/drivec.hpp"
#include "tests/support/fontfixture.hpp"

namespace {

// "c:\" then "." names up to length, then "et3\": a prefix of that length
// that names the font directory.
std::string prefix_of_length(std::size_t length)
{
    std::string prefix = "c:\\";
    while (prefix.size() + 2 + 4 <= length)
        prefix += ".\\";
    if (prefix.size() + 4 < length)
        prefix += "\\";
    prefix += "et3\\";
    EXPECT_EQ(prefix.size(), length);
    return prefix;
}

class FontFiles : public ::testing::Test {
protected:
    void SetUp() override { testsupport::write_font_set(drive.path()); }
    testsupport::DriveC drive;
};

TEST_F(FontFiles, OpenAndCloseBothSets)
{
    openfont15("c:\\et3\\");
    openfont24("c:\\et3\\");
    for (std::FILE* f : {std24, spc24, spcsupp24, asc24, std15, spc15, spcsupp15, asc15})
        EXPECT_NE(f, nullptr);
    EXPECT_EQ(closefont15(), 0);
    EXPECT_EQ(closefont24(), 0);
}

// The path buffer holds 80 bytes: a prefix of up to 68 characters leaves
// room for the longest name and the NUL; a longer one is never copied past
// the buffer, and its first file counts as one that cannot be opened.
TEST_F(FontFiles, APrefixTooLongForThePathBufferIsAFileThatCannotBeOpened)
{
    const std::string fits = prefix_of_length(68);
    openfont24(fits.c_str());
    EXPECT_EQ(closefont24(), 0);

    const std::string toolong = prefix_of_length(69);
    EXPECT_EXIT(openfont24(toolong.c_str()), ::testing::ExitedWithCode(1), "");
    const std::string muchtoolong = prefix_of_length(300);
    EXPECT_EXIT(openfont15(muchtoolong.c_str()), ::testing::ExitedWithCode(1), "");
}

} // namespace
