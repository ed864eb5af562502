#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What a paste sends, before it is converted to the command's encoding:
// lines ended by CR as Enter ends them, tabs kept, and no control
// character of the text's own, since an ESC could end a bracketed paste
// early and have the rest taken for typed commands.
namespace termtool {

// plain: whole escape sequences (ESC [ ... final, ESC ] ... BEL or ESC \,
// ESC and one character) are left out with their ESC, so that colour text
// pasted as text types no "[1;33m". colour: each ESC becomes escape_key
// (a control byte 0x01-0x1A that a BBS editor takes for ESC), the rest of
// its sequence kept. Other control characters are left out in both.
enum class PasteKind { plain, colour };

std::string pasted_lines(std::string_view text, PasteKind kind, char escape_key);

// A size as the status line gives it: "300 bytes", "1.5 KiB", "16 MiB".
std::string size_text(std::uint64_t bytes);

} // namespace termtool
