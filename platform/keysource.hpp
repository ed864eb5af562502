#pragma once

namespace platform {

// The next key code from whichever source has one first, blocking until one
// does, or -1 when no source is left. A key of two codes gives its second
// code at the next call.
int next_key_code();

} // namespace platform
