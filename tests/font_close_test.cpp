#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "font/fontfiles.hpp"
#include "tests/support/drivec.hpp"
#include "tests/support/fontfixture.hpp"

// This program is linked with --wrap=fclose: every fclose in it, the font
// library's included, comes here. While a test watches, the streams closed
// are recorded in order, and closing the chosen one reports failure (EOF)
// after it is really closed, as a close that loses an error would.
extern "C" int __real_fclose(std::FILE* stream);

namespace {

bool watching = false;
std::vector<std::FILE*> closed;
std::FILE* failing = nullptr;

} // namespace

extern "C" int __wrap_fclose(std::FILE* stream)
{
    const int result = __real_fclose(stream);
    if (!watching)
        return result;
    closed.push_back(stream);
    return stream == failing ? EOF : result;
}

namespace {

struct Set {
    int dots;
    void (*open)(const char*);
    std::int16_t (*close)();
    // The set's streams in the order they are closed.
    std::FILE** order[4];
};

const Set sets[] = {
    {24, openfont24, closefont24, {&spcsupp24, &spc24, &std24, &asc24}},
    {15, openfont15, closefont15, {&spcsupp15, &spc15, &std15, &asc15}},
};

class FontClose : public ::testing::Test {
protected:
    void SetUp() override { testsupport::write_font_set(drive.path()); }
    void TearDown() override
    {
        watching = false;
        failing = nullptr;
        closed.clear();
    }
    testsupport::DriveC drive;
};

// Each set closes SPCFSUPP, SPCFONT, STDFONT, ASCFONT, and its closer
// returns what the last of them, ASCFONT, gave: a failure before it is lost.
TEST_F(FontClose, TheSetsCloseInOrderAndReturnTheLastClose)
{
    struct Case {
        int failing; // position in the closing order; -1: none fails
        std::int16_t result;
    };
    const Case cases[] = {{-1, 0}, {0, 0}, {1, 0}, {2, 0}, {3, -1}};
    for (const Set& set : sets) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << set.dots << "-dot set, failing close " << c.failing);
            set.open("c:\\et3\\");
            std::vector<std::FILE*> streams;
            for (std::FILE** stream : set.order)
                streams.push_back(*stream);
            failing = c.failing < 0 ? nullptr : streams[static_cast<std::size_t>(c.failing)];
            closed.clear();
            watching = true;
            EXPECT_EQ(set.close(), c.result);
            watching = false;
            EXPECT_EQ(closed, streams);
            for (std::FILE** stream : set.order)
                EXPECT_EQ(*stream, nullptr) << "a closed stream is forgotten";
        }
    }
}

} // namespace
