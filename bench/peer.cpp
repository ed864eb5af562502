#include "bench/peer.hpp"

#include <vterm.h>

namespace bench {

bool libvterm_feed(int columns, int rows, std::string_view bytes)
{
    VTerm* terminal = vterm_new(rows, columns);
    if (!terminal)
        return false;
    vterm_set_utf8(terminal, 0);
    VTermScreen* screen = vterm_obtain_screen(terminal);
    vterm_screen_reset(screen, 1);
    // In pieces, as a terminal reads its pty: libvterm 0.1.4 crashes on one
    // write of megabytes.
    for (std::size_t at = 0; at < bytes.size(); at += feed_piece) {
        const std::string_view piece = bytes.substr(at, feed_piece);
        vterm_input_write(terminal, piece.data(), piece.size());
    }
    // One cell read back, so that the work is not thought unused.
    VTermScreenCell cell;
    vterm_screen_get_cell(screen, VTermPos{0, 0}, &cell);
    vterm_free(terminal);
    return true;
}

} // namespace bench
