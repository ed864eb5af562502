#include "tools/term/mouse.hpp"

#include "platform/window/windowkeys.hpp"

namespace termtool {
namespace {

constexpr int release_code = 3;
constexpr int wheel_code = 64;
constexpr int motion_bit = 32;

// Whether the tracking mode reports the event at all.
bool reported(int tracking, const MouseEvent& event)
{
    switch (event.action) {
    case MouseAction::press: return tracking != 0;
    case MouseAction::wheel: return tracking != 0;
    case MouseAction::release: return tracking == 1000 || tracking == 1002 || tracking == 1003;
    case MouseAction::motion: return tracking == 1003 || (tracking == 1002 && event.button != release_code);
    }
    return false;
}

int modifier_bits(unsigned modifiers)
{
    int bits = 0;
    if (modifiers & platform::key_shift)
        bits += 4;
    if (modifiers & platform::key_alt)
        bits += 8;
    if (modifiers & platform::key_ctrl)
        bits += 16;
    return bits;
}

} // namespace

std::string mouse_report(const ansi::Modes& modes, const MouseEvent& event)
{
    const int tracking = modes.mouse_tracking;
    if (!reported(tracking, event))
        return {};
    int code = event.button;
    if (event.action == MouseAction::wheel)
        code = wheel_code + event.button;
    else if (event.action == MouseAction::motion)
        code += motion_bit;
    const bool sgr = modes.mouse_encoding == 1006;
    if (event.action == MouseAction::release && !sgr)
        code = release_code;
    if (tracking != 9)
        code += modifier_bits(event.modifiers);
    const int column = event.column + 1;
    const int row = event.row + 1;
    if (sgr)
        return "\x1b[<" + std::to_string(code) + ";" + std::to_string(column) + ";" + std::to_string(row) +
               (event.action == MouseAction::release ? "m" : "M");
    if (modes.mouse_encoding == 1015)
        return "\x1b[" + std::to_string(code + 32) + ";" + std::to_string(column) + ";" + std::to_string(row) + "M";
    // One byte each: the screen's 80 by 24 cells are well inside the 223
    // that the form can say.
    std::string report = "\x1b[M";
    report.push_back(static_cast<char>(code + 32));
    report.push_back(static_cast<char>(column + 32));
    report.push_back(static_cast<char>(row + 32));
    return report;
}

} // namespace termtool
