#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/screen/framebuffer.hpp"

namespace testsupport {

// Passes when the two screens are equal pixel for pixel. Otherwise it says
// where the first and how many pixels differ, and writes NAME-actual.png,
// NAME-expected.png and NAME-diff.png (differing pixels in light red;
// characters unfit for a file name in NAME become -) into
// picture-failures/ in the tests' build directory, naming them in the
// failure message. A later failure of the same name replaces them.
::testing::AssertionResult same_screen(const platform::Framebuffer& actual, const platform::Framebuffer& expected,
                                       const std::string& name);

} // namespace testsupport
