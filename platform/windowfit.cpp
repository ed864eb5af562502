/*
 * Chooses a whole-number scale for the screen, makes a window of that size and draws the screen
 * into a 32-bit surface. The scale comes from the environment or else from the desktop's usable
 * area. The window is created with it and then resized if it turns out to have more pixels than
 * points. For painting, fit_screen turns a surface size into a scale and offsets, and paint_fitted
 * uses them to map each surface pixel back to a screen pixel.
 */
#include "platform/windowfit.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "platform/report.hpp"
#include "platform/sdlfunctions.hpp"

namespace platform {
namespace {

constexpr int max_scale = 16;

// BIG5VGA_SCALE when it is a whole number from 1 to max_scale; 0 when it is
// unset; one line on standard error and 0 when it is anything else.
int scale_asked()
{
    const char* text = std::getenv("BIG5VGA_SCALE");
    if (!text || !*text)
        return 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // strtol skips leading blanks and accepts a sign, so the first character must itself be a
    // digit; *end catches a tail, as in "2x". A number too large for long comes back as LONG_MAX
    // and fails the range test.
    if (*end != '\0' || value < 1 || value > max_scale || text[0] < '0' || text[0] > '9') {
        report("BIG5VGA_SCALE=%s is not a whole number from 1 to %d; using the largest that fits", text,
               max_scale);
        return 0;
    }
    return static_cast<int>(value);
}

int fitting_scale(int width, int height)
{
    // The tighter side decides: 1920 x 1080 gives min(3, 2) = 2. An area smaller than the screen
    // still gives 1.
    return std::clamp(std::min(width / screen_width, height / screen_height), 1, max_scale);
}

// On a HiDPI desktop a window's pixels outnumber its points: the scale
// counts pixels, so the window is sized again in points.
void fit_real_pixels(SDL_Window* window, int asked, int scale)
{
    int points_w = 0, points_h = 0, pixels_w = 0, pixels_h = 0;
    SDL_GetWindowSize(window, &points_w, &points_h);
    SDL_GetWindowSizeInPixels(window, &pixels_w, &pixels_h);
    if (points_w <= 0 || pixels_w <= points_w)
        return;
    const double ratio = static_cast<double>(pixels_w) / points_w;
    if (asked == 0) {
        SDL_Rect usable{};
        // Usable bounds are in points, so they are converted to pixels before a scale is chosen;
        // if the query fails, the caller's scale stands.
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
            scale = fitting_scale(static_cast<int>(usable.w * ratio), static_cast<int>(usable.h * ratio));
    }
    // At ratio 2, scale 4 takes 640 * 4 / 2 = 1280 points across; the 0.5 rounds to the nearest
    // point.
    SDL_SetWindowSize(window, static_cast<int>(screen_width * scale / ratio + 0.5),
                      static_cast<int>(screen_height * scale / ratio + 0.5));
}

} // namespace

void prepare_sdl_hints()
{
    // Without this hint SDL would turn SIGINT and SIGTERM into quit events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, std::getenv("WAYLAND_DISPLAY") ? "x11,wayland" : "x11",
                            SDL_HINT_DEFAULT);
}

SDL_Window* create_scaled_window(const char* title, std::string* error)
{
    const int asked = scale_asked();
    int scale = asked;
    if (scale == 0) {
        SDL_Rect usable{};
        scale = SDL_GetDisplayUsableBounds(0, &usable) == 0 ? fitting_scale(usable.w, usable.h) : 1;
    }
    SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screen_width * scale,
                                          screen_height * scale,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (!window) {
        *error = SDL_GetError();
        return nullptr;
    }
    // The ratio can be measured only on an existing window, which is still hidden while it is
    // resized.
    fit_real_pixels(window, asked, scale);
    return window;
}

WindowFit fit_screen(int width, int height)
{
    const int scale = fitting_scale(width, height);
    // For 1500 x 1000 the scale is 2 and the offsets are 110 and 20; a width of 600 gives scale 1
    // and left -20.
    return WindowFit{scale, (width - screen_width * scale) / 2, (height - screen_height * scale) / 2};
}

void paint_fitted(const Framebuffer& screen, const WindowFit& fit, std::uint8_t* pixels, int pitch, int width,
                  int height, int y_from, int y_to, const std::uint32_t (&colours)[colour_count], std::uint32_t black,
                  bool margins)
{
    const int shown_width = screen_width * fit.scale;
    const int shown_height = screen_height * fit.scale;
    const int x_from = margins ? 0 : std::max(fit.left, 0);
    const int x_to = margins ? width : std::min(fit.left + shown_width, width);
    for (int y = std::max(y_from, 0); y < std::min(y_to, height); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * pitch);
        const int sy = y - fit.top;
        if (sy < 0 || sy >= shown_height) {
            std::fill(row + x_from, row + x_to, black);
            continue;
        }
        const std::uint8_t* line = &screen.pixels[static_cast<std::size_t>(sy / fit.scale) * screen_width];
        for (int x = x_from; x < x_to; ++x) {
            const int sx = x - fit.left;
            row[x] = sx < 0 || sx >= shown_width ? black : colours[line[sx / fit.scale] & 15];
        }
    }
}

} // namespace platform
