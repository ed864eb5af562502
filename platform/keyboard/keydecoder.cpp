#include "platform/keyboard/keydecoder.hpp"

#include "platform/keyboard/doskeys.hpp"
#include "text/sequencebytes.hpp"

namespace platform {
namespace {

using namespace doskey;

// What terminals send for Backspace.
constexpr unsigned char ascii_del = 127;

// The sequences that name a key, by their form, their key number (the first
// parameter; 1 when there is none) and their final byte:
//   '['  ESC [ number ; modifier final    xterm, VT220, rxvt, Linux console
//   'O'  ESC O modifier final             xterm's SS3 form, old modifier style
//   'L'  ESC [ [ final                    Linux console F1-F5
// A modifier, where there is one, is dropped.
struct Sequence {
    char form;
    int number;
    unsigned char final;
    int scan;
};

constexpr Sequence sequences[] = {
    {'[', 1, 'A', up},     {'[', 1, 'B', down},   {'[', 1, 'C', right},  {'[', 1, 'D', left},
    {'[', 1, 'H', home},   {'[', 1, 'F', end},
    {'[', 1, 'P', f1},     {'[', 1, 'Q', f2},     {'[', 1, 'R', f3},     {'[', 1, 'S', f4},
    {'O', 1, 'A', up},     {'O', 1, 'B', down},   {'O', 1, 'C', right},  {'O', 1, 'D', left},
    {'O', 1, 'H', home},   {'O', 1, 'F', end},
    {'O', 1, 'P', f1},     {'O', 1, 'Q', f2},     {'O', 1, 'R', f3},     {'O', 1, 'S', f4},
    {'[', 1, '~', home},   {'[', 2, '~', insert}, {'[', 3, '~', del}, {'[', 4, '~', end},
    {'[', 5, '~', pgup},   {'[', 6, '~', pgdn},   {'[', 7, '~', home},   {'[', 8, '~', end},
    {'[', 11, '~', f1},    {'[', 12, '~', f2},    {'[', 13, '~', f3},    {'[', 14, '~', f4},
    {'[', 15, '~', f5},    {'[', 17, '~', f6},    {'[', 18, '~', f7},    {'[', 19, '~', f8},
    {'[', 20, '~', f9},    {'[', 21, '~', f10},   {'[', 23, '~', f11},   {'[', 24, '~', f12},
    {'L', 1, 'A', f1},     {'L', 1, 'B', f2},     {'L', 1, 'C', f3},     {'L', 1, 'D', f4},
    {'L', 1, 'E', f5},
};

// What the bytes held so far are.
enum class Verdict {
    partial, // may still become a sequence: wait for the next byte
    key,     // a whole sequence of a key
    foreign, // a whole sequence, but of no key here
    broken,  // the last byte cannot continue the sequence before it
};

struct Match {
    Verdict verdict;
    int scan = 0;
};

// The bytes that end a sequence, and those that may come before the end.
bool is_final(unsigned char b) { return sequence_byte(b) == SequenceByte::final; }
bool is_inner(unsigned char b)
{
    const SequenceByte part = sequence_byte(b);
    return part == SequenceByte::parameter || part == SequenceByte::intermediate;
}

Match lookup(char form, int number, unsigned char final)
{
    for (const Sequence& s : sequences)
        if (s.form == form && s.number == number && s.final == final)
            return {Verdict::key, s.scan};
    return {Verdict::foreign};
}

// A whole sequence of form '[' or 'O': params are the bytes between its
// introducer and its final byte.
Match classify(char form, const unsigned char* params, std::size_t count, unsigned char final)
{
    int numbers[2] = {0, 0};
    bool given[2] = {false, false};
    std::size_t field = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char b = params[i];
        if (b == ';') {
            if (++field == 2)
                return {Verdict::foreign};
        } else if (b >= '0' && b <= '9') {
            // Keeps the value small whatever the length; no key's number
            // reaches a hundred.
            if (numbers[field] < 1000)
                numbers[field] = numbers[field] * 10 + (b - '0');
            given[field] = true;
        } else {
            return {Verdict::foreign};
        }
    }
    if (form == 'O') {
        // ESC O 5 P: the one number there is a modifier.
        if (field != 0)
            return {Verdict::foreign};
        return lookup(form, 1, final);
    }
    return lookup(form, given[0] ? numbers[0] : 1, final);
}

// Judges the bytes held, s[0] being Escape and n at least 1. Only the last
// byte is new: the ones before it were judged partial as they came.
Match judge(const unsigned char* s, std::size_t n)
{
    if (n == 1)
        return {Verdict::partial};
    const unsigned char introducer = s[1];
    if (introducer != '[' && introducer != 'O')
        return {Verdict::broken};
    if (n == 2)
        return {Verdict::partial};

    if (introducer == '[' && s[2] == '[') {
        if (n == 3)
            return {Verdict::partial};
        if (is_final(s[3]))
            return lookup('L', 1, s[3]);
        return {Verdict::broken};
    }

    const unsigned char last = s[n - 1];
    if (is_final(last))
        return classify(static_cast<char>(introducer), s + 2, n - 3, last);
    if (is_inner(last))
        return {Verdict::partial};
    return {Verdict::broken};
}

} // namespace

void KeyDecoder::feed(unsigned char byte)
{
    if (held_count_ == 0) {
        if (byte == escape)
            held_[held_count_++] = byte;
        else
            emit_byte(byte);
        return;
    }

    held_[held_count_++] = byte;
    const Match m = judge(held_.data(), held_count_);
    switch (m.verdict) {
    case Verdict::partial:
        if (held_count_ == max_held)
            flush();
        return;
    case Verdict::key:
        ready_.push_back(DosKey{{0, m.scan}, 2});
        held_count_ = 0;
        return;
    case Verdict::foreign:
        flush();
        return;
    case Verdict::broken:
        // The bytes before it came as they are; the last one starts afresh,
        // and may itself be the Escape of the next key.
        emit_held(held_count_ - 1);
        held_count_ = 0;
        feed(byte);
        return;
    }
}

void KeyDecoder::flush()
{
    emit_held(held_count_);
    held_count_ = 0;
}

bool KeyDecoder::take(DosKey& key)
{
    if (ready_.empty())
        return false;
    key = ready_.front();
    ready_.pop_front();
    return true;
}

void KeyDecoder::emit_byte(unsigned char byte)
{
    ready_.push_back(DosKey{{byte == ascii_del ? backspace : byte, 0}, 1});
}

void KeyDecoder::emit_held(std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        emit_byte(held_[i]);
}

} // namespace platform
