/*
 * Terminal byte sequences go into a KeyDecoder one byte at a time, and the tests check which DOS
 * codes come out and when. Bytes enter through feed, finished keys leave through take, and flush
 * stands for the pause that tells a lone Escape from the start of a sequence. Between these calls,
 * holding tells whether bytes still wait for a decision. Each case has a decoder of its own, so no
 * held byte reaches the next case. No terminal or clock is involved: a pause happens only where a
 * test calls flush.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard/keydecoder.hpp"

namespace {

using platform::DosKey;
using platform::KeyDecoder;

// The codes of every key finished so far, in the order the waits take them.
std::vector<int> codes_of(KeyDecoder& decoder)
{
    std::vector<int> codes;
    DosKey key;
    // Taking removes the key, so a second call gives only what has finished since. Only the first
    // count entries of a key are its codes; F1 adds 0 and 59, a plain letter adds one code.
    while (decoder.take(key))
        codes.insert(codes.end(), key.codes.begin(), key.codes.begin() + key.count);
    return codes;
}

// Without then_pause, bytes still held at the end are missing from the result: a lone Escape gives
// an empty list, and with then_pause it gives 27.
std::vector<int> decode(const std::string& bytes, bool then_pause = false)
{
    KeyDecoder decoder;
    // Where char is signed, '\xe4' is -28; the cast makes it 228, the code the tests expect.
    for (char c : bytes)
        decoder.feed(static_cast<unsigned char>(c));
    if (then_pause)
        decoder.flush();
    return codes_of(decoder);
}

// Every code of bytes, each byte as one code.
std::vector<int> as_bytes(const std::string& bytes)
{
    // No translation is done here, so this suits only bytes the decoder passes on unchanged. DEL
    // would be 127 here, but the decoder gives 8.
    std::vector<int> codes;
    for (char c : bytes)
        codes.push_back(static_cast<unsigned char>(c));
    return codes;
}

struct Named {
    const char* what;
    std::string bytes;
    // The second code of the key, after a leading 0. Modifiers do not change it: F1 and Ctrl+F1
    // are both 59.
    int scan;
};

// Each terminal's way of sending each key, with and without modifiers.
const Named special_keys[] = {
    // F1-F4: xterm SS3, xterm with modifiers, VT220/rxvt, Linux console.
    {"F1 xterm", "\x1bOP", 59},          {"F2 xterm", "\x1bOQ", 60},
    {"F3 xterm", "\x1bOR", 61},          {"F4 xterm", "\x1bOS", 62},
    {"Ctrl+F1 xterm", "\x1b[1;5P", 59},  {"Shift+F2 xterm", "\x1b[1;2Q", 60},
    {"Alt+F3 xterm", "\x1b[1;3R", 61},   {"Ctrl+Shift+F4 xterm", "\x1b[1;6S", 62},
    {"Shift+F1 old xterm", "\x1bO2P", 59},
    {"F1 vt220", "\x1b[11~", 59},        {"F2 vt220", "\x1b[12~", 60},
    {"F3 vt220", "\x1b[13~", 61},        {"F4 vt220", "\x1b[14~", 62},
    {"F1 console", "\x1b[[A", 59},       {"F2 console", "\x1b[[B", 60},
    {"F3 console", "\x1b[[C", 61},       {"F4 console", "\x1b[[D", 62},
    {"F5 console", "\x1b[[E", 63},
    // F5-F12, the same everywhere.
    {"F5", "\x1b[15~", 63},              {"F6", "\x1b[17~", 64},
    {"F7", "\x1b[18~", 65},              {"F8", "\x1b[19~", 66},
    {"F9", "\x1b[20~", 67},              {"F10", "\x1b[21~", 68},
    {"F11", "\x1b[23~", 133},            {"F12", "\x1b[24~", 134},
    {"Ctrl+F5", "\x1b[15;5~", 63},       {"Shift+F12", "\x1b[24;2~", 134},
    // Cursor keys, normal and application mode, with modifiers.
    {"Up", "\x1b[A", 72},                {"Down", "\x1b[B", 80},
    {"Right", "\x1b[C", 77},             {"Left", "\x1b[D", 75},
    {"Up app", "\x1bOA", 72},            {"Down app", "\x1bOB", 80},
    {"Right app", "\x1bOC", 77},         {"Left app", "\x1bOD", 75},
    {"Shift+Up", "\x1b[1;2A", 72},       {"Ctrl+Right", "\x1b[1;5C", 77},
    {"Alt+Left", "\x1b[1;3D", 75},       {"Ctrl+Down", "\x1b[1;5B", 80},
    // Home and End in each of their forms.
    {"Home", "\x1b[H", 71},              {"End", "\x1b[F", 79},
    {"Home app", "\x1bOH", 71},          {"End app", "\x1bOF", 79},
    {"Home vt220", "\x1b[1~", 71},       {"End vt220", "\x1b[4~", 79},
    {"Home rxvt", "\x1b[7~", 71},        {"End rxvt", "\x1b[8~", 79},
    {"Ctrl+Home", "\x1b[1;5H", 71},      {"Shift+End", "\x1b[1;2F", 79},
    // The editing keys.
    {"Insert", "\x1b[2~", 82},           {"Delete", "\x1b[3~", 83},
    {"PgUp", "\x1b[5~", 73},             {"PgDn", "\x1b[6~", 81},
    {"Shift+Delete", "\x1b[3;2~", 83},   {"Ctrl+PgUp", "\x1b[5;5~", 73},
};

TEST(KeyDecoder, EachSpecialKeyIsOneKeyOfTwoCodes)
{
    for (const Named& k : special_keys) {
        KeyDecoder decoder;
        for (char c : k.bytes)
            decoder.feed(static_cast<unsigned char>(c));
        // No flush has been called, so the last byte alone must settle the key.
        EXPECT_FALSE(decoder.holding()) << k.what;
        DosKey key;
        // Fatal, unlike the checks around it: with no key taken, the fields read below would mean
        // nothing.
        ASSERT_TRUE(decoder.take(key)) << k.what << ": nothing after the last byte";
        EXPECT_EQ(key.count, 2) << k.what;
        EXPECT_EQ(key.codes[0], 0) << k.what;
        EXPECT_EQ(key.codes[1], k.scan) << k.what;
        // A decoder that gave the key and then also its final byte as a plain code would be caught
        // here.
        EXPECT_FALSE(decoder.take(key)) << k.what << ": more than one key";
    }
}

// A key is finished at its last byte: nothing before it comes out early.
TEST(KeyDecoder, NothingComesOutBeforeTheLastByteOfASequence)
{
    for (const Named& k : special_keys) {
        KeyDecoder decoder;
        // Stops one byte short: of the six bytes of "\x1b[1;5P", five are fed and the P is left
        // out.
        for (std::size_t i = 0; i + 1 < k.bytes.size(); ++i) {
            decoder.feed(static_cast<unsigned char>(k.bytes[i]));
            EXPECT_TRUE(decoder.holding()) << k.what << " after byte " << i;
        }
        EXPECT_EQ(codes_of(decoder), std::vector<int>{}) << k.what;
    }
}

TEST(KeyDecoder, KeysTypedTogetherComeApartInOrder)
{
    // Nothing separates the keys here, so each sequence must end exactly at its final byte: 'a',
    // then ESC O P as 0 59, ESC [ A as 0 72, Enter as 13, ESC [ 24 ~ as 0 134, then 'z'.
    EXPECT_EQ(decode("a\x1bOP\x1b[A\r\x1b[24~z"), (std::vector<int>{'a', 0, 59, 0, 72, 13, 0, 134, 'z'}));
    // The second '[' must not end the sequence, or the A and E would come out as letters.
    EXPECT_EQ(decode("\x1b[[A\x1b[[E"), (std::vector<int>{0, 59, 0, 63}));
}

TEST(KeyDecoder, PlainBytesAreCodesOfTheirOwn)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<int> codes;
    };
    // The NUL case needs the count constructor, since a string made from the literal "\0" would be
    // empty. A byte of 128 or more is a code by itself, even 0x9b, which some terminals use as a
    // one-byte ESC [.
    const Case cases[] = {
        {"printable", "aZ 0~[O", {'a', 'Z', ' ', '0', '~', '[', 'O'}},
        {"Enter, Tab, Ctrl+letters", "\r\t\x01\x1a\n", {13, 9, 1, 26, 10}},
        {"Backspace as DEL gives DOS Backspace", "\x7f", {8}},
        {"Backspace as Ctrl+H", "\x08", {8}},
        {"a NUL byte", std::string(1, '\0'), {0}},
        {"UTF-8 bytes of a typed character", "\xe4\xb8\xad\xc3\xa9", {0xe4, 0xb8, 0xad, 0xc3, 0xa9}},
        {"every byte from 128 up", "\x80\x9b\xff", {0x80, 0x9b, 0xff}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode(c.bytes), c.codes) << c.what;
}

// A lone Escape, and a sequence that stops short, wait for the pause; then
// their bytes come out as they came.
TEST(KeyDecoder, WhatIsHeldWhenThePausePassesComesOutAsItCame)
{
    for (const std::string held : {"\x1b", "\x1b[", "\x1bO", "\x1b[[", "\x1b[1", "\x1b[1;", "\x1b[1;5", "\x1b[15",
                                   "\x1bO5"}) {
        KeyDecoder decoder;
        for (char c : held)
            decoder.feed(static_cast<unsigned char>(c));
        // The message leaves out the leading ESC, so that a failure does not print a raw escape
        // sequence. For the lone Escape, substr(1) is simply empty.
        EXPECT_TRUE(decoder.holding()) << held.substr(1);
        EXPECT_EQ(codes_of(decoder), std::vector<int>{}) << held.substr(1) << " came out before the pause";
        decoder.flush();
        EXPECT_FALSE(decoder.holding());
        EXPECT_EQ(codes_of(decoder), as_bytes(held)) << held.substr(1);
    }
    KeyDecoder idle;
    idle.flush();
    EXPECT_EQ(codes_of(idle), std::vector<int>{}) << "a pause with nothing held";
}

TEST(KeyDecoder, EscapeAfterThePauseBeginsAnew)
{
    KeyDecoder decoder;
    decoder.feed(0x1b);
    decoder.flush();
    for (char c : std::string("[A"))
        decoder.feed(static_cast<unsigned char>(c));
    // Escape was already given out as 27 by the flush, so '[' and 'A' are plain codes; had it
    // still been held, they would have made Up, 0 72.
    EXPECT_EQ(codes_of(decoder), (std::vector<int>{27, '[', 'A'})) << "bytes after the pause are not a sequence";

    // The second Escape releases the first and is then held itself, so this case needs the pause.
    // In the next one, [A completes the second Escape and no pause is needed.
    EXPECT_EQ(decode("\x1b\x1b", true), (std::vector<int>{27, 27})) << "Escape twice";
    EXPECT_EQ(decode("\x1b\x1b[A"), (std::vector<int>{27, 0, 72})) << "Escape, then Up";
}

// A sequence that is whole but names no key here, or one cut short by a
// byte that cannot belong to it, gives every byte as it came, at once and
// in order: no key is lost and nothing waits for more.
TEST(KeyDecoder, UnknownSequencesGiveTheirBytesAsTheyCame)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<int> codes;
    };
    // The byte that cuts a sequence short is still decoded by its own rules after the held bytes:
    // DEL becomes 8, and an Escape starts a new key, so ESC [ 1 ESC [ B gives 27, '[', '1' and
    // then Down as 0 80. The huge number does not fit in 32 bits and must not wrap round to the
    // number of a real key.
    const Case cases[] = {
        {"Alt+letter", "\x1bx", {27, 'x'}},
        {"Shift+Tab", "\x1b[Z", {27, '[', 'Z'}},
        {"keypad 5", "\x1b[E", {27, '[', 'E'}},
        {"keypad 5, console", "\x1b[G", {27, '[', 'G'}},
        {"F13 on the console", "\x1b[25~", {27, '[', '2', '5', '~'}},
        {"no key 9", "\x1b[9~", {27, '[', '9', '~'}},
        {"a number before a letter", "\x1b[2A", {27, '[', '2', 'A'}},
        {"three parameters", "\x1b[27;5;9~", {27, '[', '2', '7', ';', '5', ';', '9', '~'}},
        {"a private parameter", "\x1b[?1~", {27, '[', '?', '1', '~'}},
        {"an intermediate byte", "\x1b[1 q", {27, '[', '1', ' ', 'q'}},
        {"bracketed paste start", "\x1b[200~x", {27, '[', '2', '0', '0', '~', 'x'}},
        {"SS3 keypad Enter", "\x1bOM", {27, 'O', 'M'}},
        {"SS3 with two parameters", "\x1bO1;5P", {27, 'O', '1', ';', '5', 'P'}},
        {"console form, not F1-F5", "\x1b[[F", {27, '[', '[', 'F'}},
        {"cut by a control byte", "\x1b[1\r", {27, '[', '1', 13}},
        {"cut by DEL", "\x1b[\x7f", {27, '[', 8}},
        {"cut by a UTF-8 byte", "\x1b\xc3\xa9", {27, 0xc3, 0xa9}},
        {"cut by Escape, which begins a key", "\x1b[1\x1b[B", {27, '[', '1', 0, 80}},
        {"console form cut by Escape", "\x1b[[\x1bOP", {27, '[', '[', 0, 59}},
        {"a huge number", "\x1b[99999999999999~", as_bytes("\x1b[99999999999999~")},
    };
    for (const Case& c : cases) {
        KeyDecoder decoder;
        for (char ch : c.bytes)
            decoder.feed(static_cast<unsigned char>(ch));
        // Checked before the codes are taken and without a flush, so the bytes must have been
        // released by the input itself.
        EXPECT_FALSE(decoder.holding()) << c.what << ": waits for more";
        EXPECT_EQ(codes_of(decoder), c.codes) << c.what;
    }
}

// Parameter bytes without end are not held without end.
TEST(KeyDecoder, AnOverlongSequenceIsGivenUpAsItCame)
{
    // 43 bytes in all: ESC, '[', forty digits and '~'. The codes are compared only after the last
    // one, so the length at which the decoder gives up is not fixed here, only that no byte is
    // lost, repeated or moved.
    const std::string bytes = "\x1b[" + std::string(40, '1') + "~";
    EXPECT_EQ(decode(bytes), as_bytes(bytes));
}

} // namespace
