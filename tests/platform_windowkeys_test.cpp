// The window's keys as DOS keys, row by row: the codes are the PC BIOS's,
// written out here rather than taken from the code's own constants.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/windowkeys.hpp"

namespace {

using platform::DosKey;
using platform::WindowKey;

constexpr unsigned none = 0;
constexpr unsigned shift = platform::key_shift;
constexpr unsigned ctrl = platform::key_ctrl;
constexpr unsigned alt = platform::key_alt;

std::vector<int> codes(const DosKey& key) { return {key.codes.begin(), key.codes.begin() + key.count}; }

TEST(WindowKeys, KeyPressesGiveThePcCodes)
{
    struct Row {
        WindowKey key;
        unsigned modifiers;
        std::vector<int> expected; // empty: the key gives nothing by itself
    };
    const Row rows[] = {
        // F1-F10: plain 59-68, Shift 84-93, Ctrl 94-103, Alt 104-113; Alt
        // ranks over Ctrl over Shift.
        {WindowKey::f1, none, {0, 59}},
        {WindowKey::f1, shift, {0, 84}},
        {WindowKey::f1, ctrl, {0, 94}},
        {WindowKey::f1, alt, {0, 104}},
        {WindowKey::f1, ctrl | alt, {0, 104}},
        {WindowKey::f1, ctrl | shift, {0, 94}},
        {WindowKey::f1, alt | shift, {0, 104}},
        {WindowKey::f1, ctrl | alt | shift, {0, 104}},
        {WindowKey::f5, ctrl | alt, {0, 108}},
        {WindowKey::f10, none, {0, 68}},
        {WindowKey::f10, shift, {0, 93}},
        {WindowKey::f10, ctrl, {0, 103}},
        {WindowKey::f10, alt, {0, 113}},
        {WindowKey::f10, ctrl | alt, {0, 113}},
        // F11 and F12: plain 133/134, Shift 135/136, Ctrl 137/138, Alt 139/140.
        {WindowKey::f11, none, {0, 133}},
        {WindowKey::f11, shift, {0, 135}},
        {WindowKey::f11, ctrl, {0, 137}},
        {WindowKey::f11, alt, {0, 139}},
        {WindowKey::f11, ctrl | alt, {0, 139}},
        {WindowKey::f12, none, {0, 134}},
        {WindowKey::f12, shift, {0, 136}},
        {WindowKey::f12, ctrl, {0, 138}},
        {WindowKey::f12, alt, {0, 140}},
        {WindowKey::f12, ctrl | alt, {0, 140}},
        {WindowKey::f12, ctrl | shift, {0, 138}},
        // The cursor and editing keys, modifiers or not.
        {WindowKey::home, none, {0, 71}},
        {WindowKey::up, none, {0, 72}},
        {WindowKey::pgup, none, {0, 73}},
        {WindowKey::left, none, {0, 75}},
        {WindowKey::right, none, {0, 77}},
        {WindowKey::end, none, {0, 79}},
        {WindowKey::down, none, {0, 80}},
        {WindowKey::pgdn, none, {0, 81}},
        {WindowKey::insert, none, {0, 82}},
        {WindowKey::del, none, {0, 83}},
        {WindowKey::up, ctrl, {0, 72}},
        {WindowKey::del, ctrl | alt, {0, 83}},
        // The keys of one code.
        {WindowKey::enter, none, {13}},
        {WindowKey::escape, none, {27}},
        {WindowKey::backspace, none, {8}},
        {WindowKey::tab, none, {9}},
        {WindowKey::tab, shift, {9}},
        // Letters: Alt gives 0 and the scan code (over Ctrl), Ctrl 1-26, and
        // a plain or shifted letter comes as text instead.
        {WindowKey::a, alt, {0, 30}},
        {WindowKey::m, alt, {0, 50}},
        {WindowKey::q, alt, {0, 16}},
        {WindowKey::z, alt, {0, 44}},
        {WindowKey::a, ctrl | alt, {0, 30}},
        {WindowKey::a, ctrl, {1}},
        {WindowKey::c, ctrl | shift, {3}},
        {WindowKey::z, ctrl, {26}},
        {WindowKey::a, none, {}},
        {WindowKey::a, shift, {}},
        {WindowKey::other, none, {}},
        {WindowKey::other, ctrl | alt, {}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(codes(platform::pressed_key(row.key, row.modifiers)), row.expected)
            << "key " << static_cast<int>(row.key) << " modifiers " << row.modifiers;
}

TEST(WindowKeys, TypedTextGivesAsciiAndCodePage437Bytes)
{
    struct Row {
        const char* text;
        std::vector<int> expected;
    };
    const Row rows[] = {
        {"a", {97}},
        {" ~", {32, 126}},
        {"\xC3\x87", {0x80}},         // Ç
        {"a\xC3\xA9~", {97, 0x82, 126}}, // é between ASCII
        {"\xE2\x96\x88", {0xDB}},     // full block
        {"\xC2\xA0", {0xFF}},         // no-break space
        {"\xE2\x98\xBA", {}},         // the smiling face of 0x01: not typed
        {"\xE2\x8C\x82", {}},         // the house of 0x7F: not typed
        {"\t\x7F", {}},               // control codes
        {"\xE4\xB8\xAD", {}},         // a Chinese character
        {"\xF0\x9F\x98\x80", {}},     // beyond the first plane
        {"\xFF" "a", {97}},           // a byte that begins nothing
        {"\xC3" "A", {65}},           // a sequence cut short
        {"\xE2\x96", {}},             // cut short at the end
    };
    for (const Row& row : rows) {
        std::vector<DosKey> keys;
        platform::typed_keys(row.text, keys);
        std::vector<int> got;
        for (const DosKey& key : keys) {
            EXPECT_EQ(key.count, 1) << row.text;
            got.push_back(key.codes[0]);
        }
        EXPECT_EQ(got, row.expected) << testing::PrintToString(std::string(row.text));
    }
}

} // namespace
