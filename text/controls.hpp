#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Controls in text that goes into a message. The user's terminal acts on
// the controls it is sent (ESC ] 0 sets its title, ESC ] 52 its clipboard,
// ESC [ 6 n types a report into the shell), so text that came from a file
// or a command line is never written to it as it is.
namespace platform {

// The first character of text as a message reads it: a well-formed UTF-8
// character whole, else one byte (of Big5, say); and whether it is a
// control: C0, DEL, C1 in UTF-8 (U+0080-U+009F) or a byte 0x80-0x9F that
// begins no UTF-8 character (C1 in its 8-bit form). Empty text is a
// character of size 0.
struct TextCharacter {
    std::size_t size;
    bool control;
};
TextCharacter first_character(std::string_view text);

// Appends the visible name of one control byte (below 0x20, 0x7F, or any
// byte from 0x80 up) to *out: "ESC" for ESC, ^@ to ^_ for the other C0
// controls, ^? for DEL, \x80 to \xFF for the rest.
void append_control_name(unsigned char control, std::string* out);

// text with every control written out by its name, as the notes of skipped
// sequences show them ("ESC]0;title^G"); a C1 control in UTF-8 is named by
// its code (U+009B as \x9B). Everything else stays as it is, so a Big5 or
// UTF-8 title stays readable.
std::string shown_controls(std::string_view text);

} // namespace platform
