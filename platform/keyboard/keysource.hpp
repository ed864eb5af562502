#pragma once

#include "platform/keyboard/keydecoder.hpp"

namespace platform {

// The next key code from whichever source has one first, blocking until one
// does, or -1 when no source is left or key_waits_end was called. A key of two codes gives its second
// code at the next call, before any other source is heard.
//
// Standard input is always a source: a byte a code from a pipe or a file;
// from a terminal, put into key mode at the first call, with its escape
// sequences decoded (KeyDecoder).
int next_key_code();

// A further place keys come from, heard beside standard input. All sources
// are waited on together in one poll(): each names the descriptor it waits
// on and how long it may wait before it must be told that the time passed.
class KeySource {
public:
    virtual ~KeySource() = default;

    // Moves a key this source already has into key; false when it has none.
    virtual bool take(DosKey& key) = 0;

    // The descriptor to wait on, or -1 when this source will give no more.
    virtual int wait_fd() const = 0;

    // Milliseconds until timed_out() is due, or -1 for no limit.
    virtual int wait_ms() const = 0;

    // wait_fd() is readable, or at its end.
    virtual void readable() = 0;

    // wait_ms() has passed with nothing to read.
    virtual void timed_out() = 0;
};

// Lets source be heard by next_key_code until key_source_leave; the source
// must outlive its membership.
void key_source_join(KeySource& source);
void key_source_leave(KeySource& source);

// From now on every key wait returns -1 at once, whatever sources are left:
// the window was closed and the program runs to its end.
void key_waits_end();

} // namespace platform
