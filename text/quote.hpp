#pragma once

#include <string>
#include <string_view>

namespace platform {

// A path (or any name) as every message shows it, the way ls and the
// coreutils do: as it is when it holds only letters, digits and
// "%+,-./:=@_" (and bytes beyond ASCII); else in shell quotes that paste
// back into a shell as the same name: 'a b', "it's", and control
// characters as $'\n' between quoted pieces ('a'$'\n''b'). A message that
// shows a path this way stays on one line.
std::string quoted(std::string_view name);

} // namespace platform
