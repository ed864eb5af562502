#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/framebuffer.hpp"

namespace testsupport {

// Passes when the two screens are equal pixel for pixel. Otherwise it says
// where the first and how many pixels differ, and writes the actual screen
// as NAME-actual.png and the expected one as NAME-expected.png into
// $BIG5VGA_TEST_OUTPUT (default: the system's temporary directory).
::testing::AssertionResult same_screen(const platform::Framebuffer& actual, const platform::Framebuffer& expected,
                                       const std::string& name);

} // namespace testsupport
