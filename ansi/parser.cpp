#include "ansi/parser.hpp"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/sequencebytes.hpp"

// The machine, state by state (columns are byte classes):
//
//   state               C0    BEL   CAN SUB  ESC     20-2F    30-3F            40-7E          7F    80-FF
//   ground              exec  exec  exec     escape  print    print            print          -     print
//   escape              exec  exec  cancel   escape  esc-int  dispatch [1]     dispatch [2]   -     cancel, again
//   escape_intermediate exec  exec  cancel   escape  collect  dispatch         dispatch       -     cancel, again
//   csi_entry           exec  exec  cancel   escape  csi-int  param, marker    dispatch       -     cancel, again
//   csi_param           exec  exec  cancel   escape  csi-int  param; marker:ign dispatch      -     cancel, again
//   csi_intermediate    exec  exec  cancel   escape  collect  ignore           dispatch       -     cancel, again
//   csi_ignore          exec  exec  cancel   escape  -        -                cancelled      -     cancel, again
//   osc/dcs/sos_string  -     end   cancel   st?     put      put              put            -     put
//   string_escape       -     -     cancel   escape  cancel, escape again      \\: end        -     cancel, again
//
// [1] ESC 7, ESC 8, ESC =, ESC > ...  [2] ESC [ opens CSI, ESC ] OSC, ESC P
// DCS, ESC X / ^ / _ SOS, PM, APC; any other byte ends the sequence. "cancel"
// hands the sequence to cancelled(); with CAN and SUB the control is then
// executed. "again" reads the byte afresh in the state reached.
namespace ansi {

namespace {

enum class ByteClass : std::uint8_t {
    c0,
    bel,
    cancel, // CAN, SUB
    esc,
    intermediate, // 20-2F
    digit,        // 30-39
    colon,
    semicolon,
    marker,      // 3C-3F: < = > ?
    csi_open,    // [
    osc_open,    // ]
    dcs_open,    // P
    string_open, // X ^ _
    backslash,
    final, // the rest of 40-7E
    del,
    high, // 80-FF
    count
};

enum class Action : std::uint8_t {
    none,    // swallowed (recorded when inside a sequence)
    print,
    execute, // a C0 control, the state kept
    begin,   // ESC: a new sequence (any open one cancelled first)
    collect, // an intermediate byte
    digit,
    separator,     // ;
    sub_separator, // :
    marker,
    esc_dispatch,
    csi_dispatch,
    ignore_end,   // the final byte of a sequence in csi_ignore: cancelled
    string_start, // the string state is the next state
    string_put,
    string_end,
    cancel,         // cancelled(); for CAN and SUB the control is executed
    cancel_again,   // cancelled(), then the byte read afresh in the next state
    string_restart, // a string cut by ESC: cancelled(), a new sequence from that ESC, the byte read afresh
};

struct Transition {
    Action action;
    Parser::State next;
};

constexpr std::size_t state_count = static_cast<std::size_t>(Parser::State::string_escape) + 1;
constexpr std::size_t class_count = static_cast<std::size_t>(ByteClass::count);
using Table = std::array<std::array<Transition, class_count>, state_count>;

// Each byte's class: its part in a sequence (text/sequencebytes.hpp),
// with the bytes this machine tells apart within each part.
constexpr ByteClass class_of(unsigned char b)
{
    using platform::SequenceByte;
    switch (platform::sequence_byte(b)) {
    case SequenceByte::control:
        if (b == 0x07)
            return ByteClass::bel;
        if (b == 0x18 || b == 0x1A)
            return ByteClass::cancel;
        return b == 0x1B ? ByteClass::esc : ByteClass::c0;
    case SequenceByte::intermediate:
        return ByteClass::intermediate;
    case SequenceByte::parameter:
        if (b <= '9')
            return ByteClass::digit;
        return b == ':' ? ByteClass::colon : b == ';' ? ByteClass::semicolon : ByteClass::marker;
    case SequenceByte::final:
        switch (b) {
        case '[': return ByteClass::csi_open;
        case ']': return ByteClass::osc_open;
        case 'P': return ByteClass::dcs_open;
        case 'X':
        case '^':
        case '_': return ByteClass::string_open;
        case '\\': return ByteClass::backslash;
        default: return ByteClass::final;
        }
    case SequenceByte::del:
        return ByteClass::del;
    case SequenceByte::high:
        break;
    }
    return ByteClass::high;
}

constexpr std::array<ByteClass, 256> make_classes()
{
    std::array<ByteClass, 256> classes{};
    for (unsigned b = 0; b < 256; ++b)
        classes[b] = class_of(static_cast<unsigned char>(b));
    return classes;
}

constexpr std::array<ByteClass, 256> classes = make_classes();

constexpr Table make_table()
{
    using S = Parser::State;
    using C = ByteClass;
    using A = Action;
    Table t{};
    const auto set = [&t](S s, C c, A a, S next) {
        t[static_cast<std::size_t>(s)][static_cast<std::size_t>(c)] = {a, next};
    };
    const auto all = [&set](S s, A a, S next) {
        for (std::size_t c = 0; c < class_count; ++c)
            set(s, static_cast<C>(c), a, next);
    };
    const auto range = [&set](S s, std::initializer_list<C> cs, A a, S next) {
        for (const C c : cs)
            set(s, c, a, next);
    };
    const std::initializer_list<C> parameter_bytes = {C::digit, C::colon, C::semicolon, C::marker};
    const std::initializer_list<C> finals = {C::csi_open, C::osc_open,  C::dcs_open,
                                                 C::string_open, C::backslash, C::final};

    // Ground: characters and controls.
    all(S::ground, A::print, S::ground);
    range(S::ground, {C::c0, C::bel, C::cancel}, A::execute, S::ground);
    set(S::ground, C::esc, A::begin, S::escape);
    set(S::ground, C::del, A::none, S::ground);

    // Every state of a sequence but the strings: controls are carried
    // out, CAN and SUB cancel, ESC starts afresh, DEL is nothing and a
    // character byte ends the sequence and is read as a character.
    for (const S s : {S::escape, S::escape_intermediate, S::csi_entry, S::csi_param, S::csi_intermediate,
                      S::csi_ignore}) {
        all(s, A::none, s);
        range(s, {C::c0, C::bel}, A::execute, s);
        set(s, C::cancel, A::cancel, S::ground);
        set(s, C::esc, A::begin, S::escape);
        set(s, C::high, A::cancel_again, S::ground);
    }

    set(S::escape, C::intermediate, A::collect, S::escape_intermediate);
    range(S::escape, parameter_bytes, A::esc_dispatch, S::ground);
    range(S::escape, {C::backslash, C::final}, A::esc_dispatch, S::ground);
    set(S::escape, C::csi_open, A::none, S::csi_entry);
    set(S::escape, C::osc_open, A::string_start, S::osc_string);
    set(S::escape, C::dcs_open, A::string_start, S::dcs_string);
    set(S::escape, C::string_open, A::string_start, S::sos_string);

    set(S::escape_intermediate, C::intermediate, A::collect, S::escape_intermediate);
    range(S::escape_intermediate, parameter_bytes, A::esc_dispatch, S::ground);
    range(S::escape_intermediate, finals, A::esc_dispatch, S::ground);

    set(S::csi_entry, C::intermediate, A::collect, S::csi_intermediate);
    set(S::csi_entry, C::digit, A::digit, S::csi_param);
    set(S::csi_entry, C::colon, A::sub_separator, S::csi_param);
    set(S::csi_entry, C::semicolon, A::separator, S::csi_param);
    set(S::csi_entry, C::marker, A::marker, S::csi_param);
    range(S::csi_entry, finals, A::csi_dispatch, S::ground);

    set(S::csi_param, C::intermediate, A::collect, S::csi_intermediate);
    set(S::csi_param, C::digit, A::digit, S::csi_param);
    set(S::csi_param, C::colon, A::sub_separator, S::csi_param);
    set(S::csi_param, C::semicolon, A::separator, S::csi_param);
    set(S::csi_param, C::marker, A::none, S::csi_ignore);
    range(S::csi_param, finals, A::csi_dispatch, S::ground);

    set(S::csi_intermediate, C::intermediate, A::collect, S::csi_intermediate);
    range(S::csi_intermediate, parameter_bytes, A::none, S::csi_ignore);
    range(S::csi_intermediate, finals, A::csi_dispatch, S::ground);

    range(S::csi_ignore, finals, A::ignore_end, S::ground);

    // Strings: everything is content up to BEL or ST; other controls are
    // dropped.
    for (const S s : {S::osc_string, S::dcs_string, S::sos_string}) {
        all(s, A::string_put, s);
        set(s, C::c0, A::none, s);
        set(s, C::del, A::none, s);
        set(s, C::bel, A::string_end, S::ground);
        set(s, C::cancel, A::cancel, S::ground);
        set(s, C::esc, A::none, S::string_escape);
    }
    all(S::string_escape, A::string_restart, S::escape);
    set(S::string_escape, C::esc, A::begin, S::escape);
    set(S::string_escape, C::backslash, A::string_end, S::ground);
    set(S::string_escape, C::cancel, A::cancel, S::ground);
    set(S::string_escape, C::high, A::string_restart, S::escape);
    return t;
}

constexpr Table table = make_table();

constexpr Transition transition(Parser::State s, ByteClass c)
{
    return table[static_cast<std::size_t>(s)][static_cast<std::size_t>(c)];
}
// What Parser::feed does without looking at the table.
static_assert(transition(Parser::State::csi_param, ByteClass::digit).action == Action::digit &&
              transition(Parser::State::csi_param, ByteClass::digit).next == Parser::State::csi_param);
static_assert([] {
    for (unsigned b = 0x20; b < 0x100; ++b)
        if (b != 0x7F && b != 0x1B &&
            (transition(Parser::State::ground, classes[b]).action != Action::print ||
             transition(Parser::State::ground, classes[b]).next != Parser::State::ground))
            return false;
    return true;
}());

constexpr std::uint8_t escape_byte = 0x1B;

// Where the run of character bytes (0x20-0x7E, 0x80-0xFF) that goes on at
// from ends: the first other byte's place, or the end. SSE2 looks at 16
// bytes at once.
std::size_t run_end(std::string_view bytes, std::size_t from)
{
    std::size_t i = from;
#if defined(__SSE2__)
    // Bytes below 0x20 as signed bytes after the top bit is flipped: those
    // below -0x60.
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i below = _mm_set1_epi8(static_cast<char>(0x20 ^ 0x80));
    const __m128i del = _mm_set1_epi8(0x7F);
    for (; i + 16 <= bytes.size(); i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
        const __m128i other =
            _mm_or_si128(_mm_cmplt_epi8(_mm_xor_si128(b, flip), below), _mm_cmpeq_epi8(b, del));
        if (const int mask = _mm_movemask_epi8(other))
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    for (; i < bytes.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        if (b < 0x20 || b == 0x7F)
            break;
    }
    return i;
}
// Parameters beyond this mean nothing more to a screen of cells, and stay
// far from overflow.
constexpr int largest_parameter = 65535;

} // namespace

void Parser::begin(const Place& where)
{
    // Only what a sequence reads before writing it is reset: a parameter
    // and its sub flag are set as the parameter begins.
    sequence_.kind = Sequence::Kind::escape;
    sequence_.private_marker = 0;
    sequence_.intermediate_count = 0;
    sequence_.final = 0;
    sequence_.parameter_count = 0;
    sequence_.overflow = false;
    sequence_.text_length = 0;
    sequence_.text_cut = false;
    sequence_.string = {};
    sequence_.string_cut = false;
    sequence_.where = where;
    string_length_ = 0;
    parameters_full_ = false;
    record(escape_byte);
}

void Parser::record(std::uint8_t byte)
{
    if (sequence_.text_length < Sequence::max_text)
        sequence_.text[sequence_.text_length++] = static_cast<char>(byte);
    else
        sequence_.text_cut = true;
}

void Parser::string_byte(std::uint8_t byte)
{
    if (string_length_ < string_.size())
        string_[string_length_++] = static_cast<char>(byte);
    else
        sequence_.string_cut = true;
}

// The bytes from at on, an ESC in the ground state: when they hold a whole
// ESC [ P ; P ... F with only digits and semicolons before the final
// byte, at most max_parameters of them, the sequence is handed to
// handler as the table's transitions would make it, and its length is
// returned; else 0, and nothing has changed.
std::size_t Parser::control_sequence(std::string_view bytes, std::size_t at, const Place& where, Handler& handler)
{
    const std::size_t size = bytes.size();
    if (at + 2 >= size || bytes[at + 1] != '[')
        return 0;
    // The parameters go straight into the sequence: in the ground state
    // nothing reads it, and begin() below resets the rest.
    std::array<int, Sequence::max_parameters>& parameters = sequence_.parameters;
    std::size_t count = 0;
    std::size_t i = at + 2;
    // The parameter being read, and whether it has a digit yet; past
    // largest_parameter its digits no longer change what it comes to.
    int value = 0;
    bool digits = false;
    const auto finished = [&] { return digits ? std::min(value, largest_parameter) : -1; };
    for (; i < size; ++i) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        if (const unsigned digit = b - unsigned{'0'}; digit <= 9) {
            if (value <= largest_parameter)
                value = value * 10 + static_cast<int>(digit);
            digits = true;
        } else if (b == ';') {
            if (count + 1 == Sequence::max_parameters)
                return 0;
            parameters[count++] = finished();
            value = 0;
            digits = false;
        } else if (b >= 0x40 && b <= 0x7E) {
            break;
        } else {
            return 0;
        }
    }
    if (i == size)
        return 0;
    // A last parameter, unless nothing came at all (ESC [ F).
    if (count != 0 || digits)
        parameters[count++] = finished();
    const std::size_t length = i + 1 - at;
    begin(where);
    sequence_.kind = Sequence::Kind::control;
    sequence_.final = bytes[i];
    sequence_.parameter_count = count;
    sequence_.sub.fill(false);
    const std::size_t kept = std::min(length, Sequence::max_text);
    // A copy of a fixed size where the bytes allow, which costs no call.
    if (size - at >= Sequence::max_text)
        std::memcpy(sequence_.text.data(), bytes.data() + at, Sequence::max_text);
    else
        std::memcpy(sequence_.text.data(), bytes.data() + at, kept);
    sequence_.text_length = kept;
    sequence_.text_cut = length > kept;
    handler.dispatch(sequence_);
    return length;
}

bool Parser::idle() const { return state_ == State::ground; }

void Parser::feed(std::string_view bytes, Handler& handler, std::span<const std::uint32_t> columns)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        // Two transitions that most bytes take, done without the table's
        // jump (static_asserts below hold them to it): characters in the
        // ground state, digits of a CSI parameter.
        if (state_ == State::ground && b >= 0x20 && b != 0x7F) {
            const std::size_t end = run_end(bytes, i + 1);
            handler.print_run(reinterpret_cast<const std::uint8_t*>(bytes.data() + i), end - i);
            line_bytes_ += end - i;
            i = end - 1;
            continue;
        }
        // A whole control sequence of digits and semicolons, as colour
        // changes and moves are, taken at once.
        if (state_ == State::ground && b == escape_byte) {
            const Place here{line_, i < columns.size() ? columns[i] : line_bytes_ + 1};
            if (const std::size_t length = control_sequence(bytes, i, here, handler)) {
                line_bytes_ += length;
                i += length - 1;
                continue;
            }
        }
        if (state_ == State::csi_param && b >= '0' && b <= '9' && sequence_.parameter_count != 0 && !parameters_full_) {
            record(b);
            int& p = sequence_.parameters[sequence_.parameter_count - 1];
            p = std::min(largest_parameter, (p < 0 ? 0 : p) * 10 + (b - '0'));
            ++line_bytes_;
            continue;
        }
        const Place here{line_, i < columns.size() ? columns[i] : line_bytes_ + 1};
        if (b == '\n') {
            ++line_;
            line_bytes_ = 0;
        } else {
            ++line_bytes_;
        }
        for (bool again = true; again;) {
            again = false;
            const ByteClass c = classes[b];
            const Transition t = table[static_cast<std::size_t>(state_)][static_cast<std::size_t>(c)];
            const State from = state_;
            state_ = t.next;
            switch (t.action) {
            case Action::none:
                if (from == State::ground && c == ByteClass::del && delete_printed_)
                    handler.print(b);
                else if (from != State::ground && c != ByteClass::del)
                    record(b);
                break;
            case Action::print:
                handler.print(b);
                break;
            case Action::execute:
                handler.execute(b);
                break;
            case Action::begin:
                if (from != State::ground)
                    handler.cancelled(sequence_);
                begin(here);
                break;
            case Action::collect:
                record(b);
                if (sequence_.intermediate_count < sequence_.intermediates.size())
                    sequence_.intermediates[sequence_.intermediate_count++] = static_cast<char>(b);
                else
                    sequence_.overflow = true;
                break;
            case Action::digit: {
                record(b);
                if (sequence_.parameter_count == 0) {
                    sequence_.parameter_count = 1;
                    sequence_.parameters[0] = -1;
                    sequence_.sub[0] = false;
                }
                int& p = sequence_.parameters[sequence_.parameter_count - 1];
                if (!parameters_full_)
                    p = std::min(largest_parameter, (p < 0 ? 0 : p) * 10 + (b - '0'));
                break;
            }
            case Action::separator:
            case Action::sub_separator:
                record(b);
                if (sequence_.parameter_count == 0) {
                    sequence_.parameter_count = 1;
                    sequence_.parameters[0] = -1;
                    sequence_.sub[0] = false;
                }
                if (sequence_.parameter_count < Sequence::max_parameters) {
                    sequence_.parameters[sequence_.parameter_count] = -1;
                    sequence_.sub[sequence_.parameter_count] = t.action == Action::sub_separator;
                    ++sequence_.parameter_count;
                } else {
                    sequence_.overflow = true;
                    parameters_full_ = true;
                }
                break;
            case Action::marker:
                record(b);
                sequence_.private_marker = static_cast<char>(b);
                break;
            case Action::esc_dispatch:
            case Action::csi_dispatch:
                record(b);
                sequence_.kind = t.action == Action::esc_dispatch ? Sequence::Kind::escape : Sequence::Kind::control;
                sequence_.final = static_cast<char>(b);
                handler.dispatch(sequence_);
                break;
            case Action::ignore_end:
                record(b);
                sequence_.kind = Sequence::Kind::control;
                sequence_.final = static_cast<char>(b);
                handler.cancelled(sequence_);
                break;
            case Action::string_start:
                record(b);
                sequence_.kind = b == ']'   ? Sequence::Kind::osc
                                 : b == 'P' ? Sequence::Kind::dcs
                                 : b == 'X' ? Sequence::Kind::sos
                                 : b == '^' ? Sequence::Kind::pm
                                            : Sequence::Kind::apc;
                break;
            case Action::string_put:
                record(b);
                string_byte(b);
                break;
            case Action::string_end:
                record(b);
                sequence_.string = std::string_view(string_.data(), string_length_);
                handler.dispatch(sequence_);
                sequence_.string = {};
                break;
            case Action::cancel:
                handler.cancelled(sequence_);
                if (c == ByteClass::cancel)
                    handler.execute(b);
                break;
            case Action::cancel_again:
                handler.cancelled(sequence_);
                again = true;
                break;
            case Action::string_restart:
                handler.cancelled(sequence_);
                begin(escape_place_);
                again = true;
                break;
            }
            if (state_ == State::string_escape && from != State::string_escape)
                escape_place_ = here;
        }
    }
}

void Parser::finish(Handler& handler)
{
    if (state_ != State::ground)
        handler.cancelled(sequence_);
    state_ = State::ground;
}

} // namespace ansi
