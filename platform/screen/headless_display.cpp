/*
 * Supplies a display whose show ignores the frame, so drawing code runs with no visible output.
 */
#include "platform/screen/display.hpp"

namespace platform {
namespace {

class HeadlessDisplay final : public Display {
public:
    void show(const Framebuffer&) override {}
};

} // namespace

std::unique_ptr<Display> open_headless_display() { return std::make_unique<HeadlessDisplay>(); }

} // namespace platform
