#pragma once

#include <array>
#include <cstdint>

// The screen as a fuzz target expects it to be, kept beside the real
// framebuffer and painted pixel by pixel from the documented rules, so that
// a call that draws the wrong pixels, or any pixel it should not, is seen.
namespace fuzz {

inline constexpr int width = 640;
inline constexpr int height = 480;

struct ScreenModel {
    std::array<std::uint8_t, width * height> pixels{};

    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    void set(int x, int y, unsigned colour) { pixels[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>(colour & 15); }
};

// Fills the framebuffer and the model with a pattern in which neighbouring
// pixels differ, all sixteen colours appearing in every row and column.
void start_pattern(ScreenModel& model);

// Aborts, naming the first pixel that differs, unless the framebuffer is
// the model; what names the call that was checked.
void check_screen(const ScreenModel& model, const char* what);

} // namespace fuzz
