#pragma once

#include <string>
#include <vector>

#include "tools/term/options.hpp"

// The locale the command runs in, from the screen's encoding: programs
// write what their LC_CTYPE says, so a Big5 screen wants a Big5 locale
// and a UTF-8 screen a UTF-8 one.
namespace termtool {

struct ChildLocale {
    // The LC_CTYPE the command gets, LC_ALL then unset and the rest of
    // the caller's locale kept; empty: the caller's environment as it is.
    std::string lc_ctype;
    // Big5 was asked for and the machine has no Big5 locale: the command
    // keeps the caller's, and may write UTF-8.
    bool no_big5 = false;
};

// An installed Big5 locale, found as glibc finds locales (newlocale, with
// LOCPATH honoured) and checked to have the codeset BIG5: zh_TW.BIG5,
// zh_TW.big5, then zh_TW; empty when there is none.
std::string find_big5_locale();

// The locale for a command on a screen of encoding, from env (the
// caller's environment, "NAME=value" entries):
//   big5   the Big5 locale when there is one, else the caller's (no_big5)
//   utf-8  the caller's LC_CTYPE when it is UTF-8, else C.UTF-8
//   cp437  the caller's
ChildLocale child_locale(Encoding encoding, const std::vector<std::string>& env);

// env made to carry the locale: LC_CTYPE set and LC_ALL removed when
// locale.lc_ctype is set, every other entry as it was.
std::vector<std::string> with_locale(const std::vector<std::string>& env, const ChildLocale& locale);

} // namespace termtool
