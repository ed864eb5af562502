/*
 * Turns window key presses and typed text into DosKey values, keeping no state between calls.
 * pressed_key maps one key and its modifiers directly, while typed_keys decodes UTF-8 and appends
 * one key for each character that has a code. The two split the keyboard: a plain letter press
 * comes back empty from pressed_key, leaving its character to arrive through typed_keys.
 */
#include "platform/windowkeys.hpp"

#include "platform/cp437.hpp"
#include "platform/doskeys.hpp"

namespace platform {
namespace {

// The code a typed character gives: itself when printable ASCII, its code
// page 437 byte when it has one, else -1.
int typed_code(char32_t c)
{
    if (c >= 0x20 && c < 0x7F)
        return static_cast<int>(c);
    // Only the table's upper half is searched, lowest byte first, so a control character such as
    // tab is never matched against the lower half.
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        if (cp437[byte] == c)
            return byte;
    return -1;
}

// Decodes UTF-8 text into code points; a malformed sequence gives
// U+FFFD, which has no code.
template <typename Each>
void each_code_point(const char* text, Each each)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    while (*s) {
        const unsigned char lead = *s++;
        int more = 0;
        char32_t c = lead;
        if (lead >= 0xF0 && lead < 0xF8) {
            more = 3;
            c = lead & 0x07;
        } else if (lead >= 0xE0) {
            more = 2;
            c = lead & 0x0F;
        } else if (lead >= 0xC0) {
            more = 1;
            c = lead & 0x1F;
        } else if (lead >= 0x80) {
            each(U'\uFFFD');
            continue;
        }
        // A byte that is not a continuation ends the loop unread, so the terminating NUL is never
        // passed and the next character starts afresh: E2 82 41 gives U+FFFD, then 'A'. The whole
        // sequence C3 A9 gives 3 << 6 | 0x29, which is U+00E9.
        for (; more > 0; --more) {
            if ((*s & 0xC0) != 0x80)
                break;
            c = (c << 6) | (*s++ & 0x3F);
        }
        each(more == 0 ? c : U'\uFFFD');
    }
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
    // F11 and F12 count from bases of their own: number 12 gives base + 1.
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

    // Needs f1 to f12 to be consecutive enumerators, as the letter test below needs a to z to be.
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
        // Ctrl+C has letter 2 and gives code 3; with Alt held as well, the test above has already
        // returned.
        if (mod & key_ctrl)
            return one(letter + 1);
    }
    // Count 0 means no key: WindowDisplay::handle then leaves text_follows_press_ unset, so text
    // that follows is still taken.
    return DosKey{};
}

void typed_keys(const char* text, std::vector<DosKey>& keys)
{
    each_code_point(text, [&keys](char32_t c) {
        const int code = typed_code(c);
        if (code >= 0)
            keys.push_back(DosKey{{code, 0}, 1});
    });
}

} // namespace platform
