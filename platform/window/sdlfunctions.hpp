#pragma once

// SDL, for the window display only, loaded when a window is first asked
// for rather than linked: a headless run (the tests, big5vga-type, a demo
// without a desktop) then never maps SDL and the fifty libraries it brings
// (sound, Wayland, X11), which cost more than the whole headless demo.
//
// Each SDL function the window calls is a pointer here of the function's
// own name and type, in namespace platform: code in that namespace calls
// SDL_CreateWindow(...) as ever and reaches the pointer, which load_sdl
// has set. (SDL_BlitSurface is SDL's macro for SDL_UpperBlit.)
#include <SDL.h>
#include <SDL_syswm.h>

#include <string>

#define BIG5VGA_SDL_FUNCTIONS(X)                                                                                       \
    X(SDL_CreateRGBSurfaceWithFormat)                                                                                  \
    X(SDL_CreateWindow)                                                                                                \
    X(SDL_DestroyWindow)                                                                                               \
    X(SDL_FreeSurface)                                                                                                 \
    X(SDL_free)                                                                                                        \
    X(SDL_GetClipboardText)                                                                                            \
    X(SDL_GetDisplayUsableBounds)                                                                                      \
    X(SDL_GetError)                                                                                                    \
    X(SDL_GetModState)                                                                                                 \
    X(SDL_PumpEvents)                                                                                                  \
    X(SDL_GetPrimarySelectionText)                                                                                     \
    X(SDL_GetWindowFlags)                                                                                              \
    X(SDL_GetWindowPosition)                                                                                           \
    X(SDL_GetWindowSize)                                                                                               \
    X(SDL_GetWindowSizeInPixels)                                                                                       \
    X(SDL_GetWindowSurface)                                                                                            \
    X(SDL_GetWindowWMInfo)                                                                                             \
    X(SDL_HasEvents)                                                                                                   \
    X(SDL_InitSubSystem)                                                                                               \
    X(SDL_LockSurface)                                                                                                 \
    X(SDL_MapRGB)                                                                                                      \
    X(SDL_PollEvent)                                                                                                   \
    X(SDL_QuitSubSystem)                                                                                               \
    X(SDL_SetClipboardText)                                                                                            \
    X(SDL_SetHint)                                                                                                     \
    X(SDL_SetHintWithPriority)                                                                                         \
    X(SDL_SetPrimarySelectionText)                                                                                     \
    X(SDL_SetTextInputRect)                                                                                            \
    X(SDL_SetWindowTitle)                                                                                              \
    X(SDL_SetWindowFullscreen)                                                                                         \
    X(SDL_SetWindowMinimumSize)                                                                                        \
    X(SDL_SetWindowPosition)                                                                                           \
    X(SDL_SetWindowSize)                                                                                               \
    X(SDL_ShowWindow)                                                                                                  \
    X(SDL_StartTextInput)                                                                                              \
    X(SDL_UnlockSurface)                                                                                               \
    X(SDL_UpdateWindowSurface)                                                                                         \
    X(SDL_UpdateWindowSurfaceRects)                                                                                    \
    X(SDL_UpperBlit)

namespace platform {

#define BIG5VGA_SDL_POINTER(name) extern decltype(&::name) name;
BIG5VGA_SDL_FUNCTIONS(BIG5VGA_SDL_POINTER)
#undef BIG5VGA_SDL_POINTER

// Loads SDL's library and every function above, once; later calls give
// the first one's answer. On failure returns false with the reason in
// *error (the library missing, or too old to have a function).
bool load_sdl(std::string* error);

} // namespace platform
