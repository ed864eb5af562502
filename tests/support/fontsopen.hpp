#pragma once

#include <cstdint>
#include <memory>

#include "font/fontfiles.hpp"
#include "tests/support/drivec.hpp"
#include "tests/support/graphicsmode.hpp"
#include "tests/support/screenmodel.hpp"

namespace testsupport {

// A test in graphics mode with both font sets open: eight files of random
// records from seed, on a drive C: of the test's own.
class FontsOpenTest : public GraphicsTest {
protected:
    explicit FontsOpenTest(std::uint64_t seed) : seed_(seed) {}

    void SetUp() override
    {
        GraphicsTest::SetUp();
        drive = std::make_unique<DriveC>();
        fonts = std::make_unique<FontDrive>(drive->path(), random_record_bytes(seed_));
        openfont15("c:\\et3\\");
        openfont24("c:\\et3\\");
    }
    void TearDown() override
    {
        closefont15();
        closefont24();
        GraphicsTest::TearDown();
    }

    std::unique_ptr<DriveC> drive;
    std::unique_ptr<FontDrive> fonts;

private:
    std::uint64_t seed_;
};

} // namespace testsupport
