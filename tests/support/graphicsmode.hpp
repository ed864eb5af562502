#pragma once

#include <gtest/gtest.h>

#include "platform/screen/graphics.hpp"

namespace testsupport {

// A test that runs in graphics mode: entered before it, left after it.
class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        int driver = VGA;
        int mode = VGAHI;
        initgraph(&driver, &mode, "");
        ASSERT_EQ(driver, VGA);
    }
    void TearDown() override { closegraph(); }
};

} // namespace testsupport
