#pragma once

#include <cstddef>
#include <optional>

#include "platform/window/eventwindow.hpp"

// Reading an X selection (the clipboard, the primary selection) whole, as
// UTF-8, on a connection of its own, however its owner sends it: in one
// property, or in pieces (INCR) for a large one, which SDL's own reader
// cannot take. Xlib is the one SDL has loaded: nothing here links it, so
// that a program without a window needs no X library.
namespace platform {

// Takes selection ("CLIPBOARD" or "PRIMARY") from the display SDL's
// window ours (an X window id) is on, up to limit bytes. nullopt when it
// cannot be had this way (Xlib or the display cannot be reached) or a
// window of ours' connection owns it, which only SDL's connection can
// answer: the caller asks SDL.
// A selection that holds no text, or whose owner stops answering for two
// seconds, gives an empty text, with the reason in error for the second.
std::optional<SelectionText> read_x_selection(const char* selection, unsigned long ours, std::size_t limit);

} // namespace platform
