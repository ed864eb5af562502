#include "platform/window/windowkeys.hpp"

#include <cstring>

#include "platform/keyboard/doskeys.hpp"
#include "text/cp437.hpp"
#include "text/utf8.hpp"

namespace platform {
namespace {

// The code a typed character gives: itself when printable ASCII, its code
// page 437 byte when it has one, else -1.
int typed_code(char32_t c)
{
    if (c >= 0x20 && c < 0x7F)
        return static_cast<int>(c);
    return cp437_byte(c);
}

// The second code of F1-F12 with the modifiers held, Alt before Ctrl
// before Shift, as the BIOS ranked them.
int function_scan(int number, unsigned mod)
{
    if (number <= 10) {
        const int base = (mod & key_alt)    ? doskey::alt_f1
                         : (mod & key_ctrl) ? doskey::ctrl_f1
                         : (mod & key_shift) ? doskey::shift_f1
                                             : doskey::f1;
        return base + number - 1;
    }
    const int base = (mod & key_alt)    ? doskey::alt_f11
                     : (mod & key_ctrl) ? doskey::ctrl_f11
                     : (mod & key_shift) ? doskey::shift_f11
                                         : doskey::f11;
    return base + number - 11;
}

} // namespace

DosKey pressed_key(WindowKey key, unsigned mod)
{
    const int k = static_cast<int>(key);
    auto two = [](int scan) { return DosKey{{0, scan}, 2}; };
    auto one = [](int code) { return DosKey{{code, 0}, 1}; };

    if (key >= WindowKey::f1 && key <= WindowKey::f12)
        return two(function_scan(k - static_cast<int>(WindowKey::f1) + 1, mod));
    switch (key) {
    case WindowKey::up: return two(doskey::up);
    case WindowKey::down: return two(doskey::down);
    case WindowKey::left: return two(doskey::left);
    case WindowKey::right: return two(doskey::right);
    case WindowKey::home: return two(doskey::home);
    case WindowKey::end: return two(doskey::end);
    case WindowKey::pgup: return two(doskey::pgup);
    case WindowKey::pgdn: return two(doskey::pgdn);
    case WindowKey::insert: return two(doskey::insert);
    case WindowKey::del: return two(doskey::del);
    case WindowKey::enter: return one(doskey::enter);
    case WindowKey::escape: return one(doskey::escape);
    case WindowKey::backspace: return one(doskey::backspace);
    case WindowKey::tab: return one(doskey::tab);
    default: break;
    }
    if (key >= WindowKey::a && key <= WindowKey::z) {
        const int letter = k - static_cast<int>(WindowKey::a);
        if (mod & key_alt)
            return two(doskey::letter_scan[letter]);
        if (mod & key_ctrl)
            return one(letter + 1);
    }
    return DosKey{};
}

void typed_keys(const char* text, std::vector<DosKey>& keys)
{
    // A byte that begins no well-formed character gives nothing, as a
    // character without a code does.
    for (std::size_t i = 0, size = std::strlen(text); i < size;) {
        const std::size_t length = utf8_length(text + i, size - i);
        if (length == 0) {
            ++i;
            continue;
        }
        const int code = typed_code(utf8_decode(std::string_view(text + i, length)));
        if (code >= 0)
            keys.push_back(DosKey{{code, 0}, 1});
        i += length;
    }
}

} // namespace platform
