#pragma once

#include <array>
#include <cstddef>
#include <deque>

namespace platform {

// One key as a DOS key wait sees it: a single code, or 0 and then a PC scan
// code, which take two waits.
struct DosKey {
    std::array<int, 2> codes{};
    int count = 0;
};

// Turns the bytes a terminal sends into DOS keys.
//
// The escape sequences of xterm-compatible terminals and the Linux console
// for F1-F12, the cursor keys, Home, End, PgUp, PgDn, Insert and Delete
// become 0 and the key's scan code; a modifier parameter (Shift, Ctrl, Alt)
// is accepted and dropped, so Ctrl+F1 gives what F1 gives. Backspace, which
// terminals send as DEL (127), gives 8 as on DOS. Every other byte, UTF-8
// included, is a code of its own. A sequence that is not one of those keys
// gives its bytes as they came, and so does one cut short: by a byte that
// cannot belong to it, or by flush() when no further byte arrives.
//
// The decoder knows no time: its owner calls flush() when a held sequence
// has had no further byte for pause_ms, or when the input ends.
class KeyDecoder {
public:
    // How long a held sequence waits for its next byte: long enough for the
    // bytes of one key to arrive together, short enough that a lone Escape
    // still feels immediate.
    static constexpr int pause_ms = 50;

    // Takes the next byte from the terminal.
    void feed(unsigned char byte);

    // Gives up waiting for more: the bytes held become keys as they came.
    void flush();

    // Whether bytes are held that may still begin a key's sequence.
    bool holding() const { return held_count_ > 0; }

    // Moves the next finished key into key; false when none is finished.
    bool take(DosKey& key);

private:
    void emit_byte(unsigned char byte);
    void emit_held(std::size_t count);

    // The longest sequence held: longer than any key's, so that whatever
    // is longer is given up as unknown rather than held without end.
    static constexpr std::size_t max_held = 16;
    std::array<unsigned char, max_held> held_{};
    std::size_t held_count_ = 0;
    std::deque<DosKey> ready_;
};

} // namespace platform
