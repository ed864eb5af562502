/*
 * Holds one framebuffer, created with all pixels 0 on first use.
 */
#include "platform/framebuffer.hpp"

namespace platform {

Framebuffer& framebuffer()
{
    static Framebuffer screen;
    return screen;
}

} // namespace platform
