#include "platform/window/sdlfunctions.hpp"

#include <dlfcn.h>

namespace platform {

#define BIG5VGA_SDL_POINTER(name) decltype(&::name) name = nullptr;
BIG5VGA_SDL_FUNCTIONS(BIG5VGA_SDL_POINTER)
#undef BIG5VGA_SDL_POINTER

namespace {

// The soname of SDL 2's library: the one the build's headers are for.
constexpr const char* sdl_library = "libSDL2-2.0.so.0";

bool load(std::string* error)
{
    // Never closed: SDL keeps threads and handlers of its own once it has
    // run, and the process ends with it loaded.
    void* library = dlopen(sdl_library, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        *error = why ? why : "cannot load SDL";
        return false;
    }
#define BIG5VGA_SDL_LOAD(name)                                                                                         \
    name = reinterpret_cast<decltype(name)>(dlsym(library, #name));                                                    \
    if (!name) {                                                                                                       \
        *error = std::string(sdl_library) + " has no " #name;                                                         \
        return false;                                                                                                  \
    }
    BIG5VGA_SDL_FUNCTIONS(BIG5VGA_SDL_LOAD)
#undef BIG5VGA_SDL_LOAD
    return true;
}

} // namespace

bool load_sdl(std::string* error)
{
    static std::string failure;
    static const bool loaded = load(&failure);
    if (!loaded)
        *error = failure;
    return loaded;
}

} // namespace platform
