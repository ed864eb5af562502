#pragma once

#include <cstdint>
#include <string>

#include "platform/framebuffer.hpp"

struct SDL_Window;

// What the machine's windows share: how big a window is made, and how the
// 640x480 screen sits in it, at the largest whole-number scale that fits,
// centred on black.
namespace platform {

// The hints every window of the machine opens SDL's video with: signals
// stay the program's, the screensaver may run, no OpenGL, a desktop's
// display only (Wayland only when its display is named).
void prepare_sdl_hints();

// A hidden, resizable window titled title, at BIG5VGA_SCALE (a whole
// number from 1 to 16; by default the largest that fits the desktop) in
// real pixels, HiDPI desktops included. nullptr with SDL's reason in
// *error.
SDL_Window* create_scaled_window(const char* title, std::string* error);

// The screen at the largest whole scale (at least 1) that fits width x
// height pixels, and where its top-left pixel falls.
struct WindowFit {
    int scale;
    int left;
    int top;
};
WindowFit fit_screen(int width, int height);

// Paints rows y_from to y_to - 1 of a 32-bit surface of width x height
// pixels (pitch bytes a row) with screen as fit places it, each colour
// number through colours; pixels outside the screen black. Only the
// screen's own columns are touched unless margins is true.
void paint_fitted(const Framebuffer& screen, const WindowFit& fit, std::uint8_t* pixels, int pitch, int width,
                  int height, int y_from, int y_to, const std::uint32_t (&colours)[colour_count], std::uint32_t black,
                  bool margins);

} // namespace platform
