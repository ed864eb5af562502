#pragma once

#include "platform/screen/framebuffer.hpp"

// The screen as a fuzz target expects it to be, kept beside the real
// framebuffer and painted by the tests' models, so that a call that draws
// the wrong pixels, or any pixel it should not, is seen.
namespace fuzz {

// Fills the framebuffer and the model with a pattern in which neighbouring
// pixels differ, all sixteen colours appearing in every row and column.
void start_pattern(platform::Framebuffer& model);

// Aborts, naming the first pixel that differs, unless the framebuffer is
// the model; what names the call that was checked.
void check_screen(const platform::Framebuffer& model, const char* what);

} // namespace fuzz
