#pragma once

#include <optional>
#include <string>
#include <vector>

// big5vga-term's command line.
namespace termtool {

// What the child's bytes are, and what typed text is sent as.
enum class Encoding { big5, utf8, cp437 };

struct Options {
    std::vector<std::string> command;    // empty: $SHELL, else /bin/sh
    Encoding encoding = Encoding::big5;
    unsigned char backspace = 0x7F;      // what Backspace sends, and the pty's VERASE
    std::optional<std::string> snapshot; // the screen as PNG when the child ends
    std::optional<std::string> play;     // a file shown instead of a command
    long baud = 0;                       // --play: bits a second, 10 a byte; 0 at once
    std::optional<std::string> drive_c;
    char escape_key = 0x15;              // what ESC becomes in a colour paste: Ctrl+U
    bool dbcs_keys = false; // Backspace, Delete, Left, Right twice over a double-byte character
    bool help = false;
    bool version = false;
};

// Reads the arguments after the program's name into *options with the
// tools' shared parser (tools/shared/arguments.hpp). Options come before
// the command: everything from the first operand (or after --) is the
// command and its arguments, so that `big5vga-term ssh -p 22 host` gives
// -p to ssh. On a mistake returns false with one line in *error, without
// the program's name or "(try --help)".
bool parse_options(const std::vector<std::string>& args, Options* options, std::string* error);

// The --help text.
extern const char usage[];

// The name the status line and the notes give an encoding: Big5, UTF-8,
// CP437.
const char* encoding_label(Encoding encoding);

} // namespace termtool
