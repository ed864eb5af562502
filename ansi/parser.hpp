#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// Bytes to events: the DEC/ANSI parser state machine (ground, escape,
// escape intermediate, CSI entry, param, intermediate and ignore, and the
// OSC, DCS, SOS, PM and APC string states). What each byte does is decided
// by one table indexed by state and byte class. C0 controls met inside a
// sequence are executed as terminals do; CAN and SUB cancel a sequence.
// Bytes 0x80-0xFF are characters (Big5 lead and trail bytes), never C1
// controls.
namespace ansi {

// Where a sequence began in the input: its ESC.
struct Place {
    std::size_t line = 1;   // from 1: LF bytes seen before it, plus 1
    std::size_t column = 1; // from 1: bytes of its line before it, plus 1 (or the column given with the bytes)
};

// A finished escape sequence, control sequence or string.
struct Sequence {
    enum class Kind : std::uint8_t { escape, control, osc, dcs, sos, pm, apc };
    static constexpr std::size_t max_parameters = 16;
    static constexpr std::size_t max_text = 32;

    Kind kind = Kind::escape;
    char private_marker = 0;           // CSI: '?', '<', '=' or '>' before the parameters, else 0
    std::array<char, 2> intermediates{}; // 0x20-0x2F bytes, in order
    std::size_t intermediate_count = 0;
    char final = 0;                    // the final byte; 0 for strings
    // Parameters, -1 where empty. sub[i] is true when parameter i followed
    // a ':' (a sub-parameter of the one before it).
    std::array<int, max_parameters> parameters{};
    std::array<bool, max_parameters> sub{};
    std::size_t parameter_count = 0;
    bool overflow = false; // more parameters or intermediates than kept: not to be carried out
    // The sequence as it came, from ESC on, for notes: at most max_text
    // bytes (text_cut says whether more came).
    std::array<char, max_text> text{};
    std::size_t text_length = 0;
    bool text_cut = false;
    Place where;
    // A string's content (OSC, DCS, SOS, PM, APC), without its opening and
    // its BEL or ST: at most max_string bytes (string_cut says whether more
    // came). Valid only during the call it is handed to.
    static constexpr std::size_t max_string = 512;
    std::string_view string;
    bool string_cut = false;

    int parameter(std::size_t i, int empty) const
    {
        return i < parameter_count && parameters[i] >= 0 ? parameters[i] : empty;
    }
    std::string_view shown() const { return {text.data(), text_length}; }
};

class Parser {
public:
    // What the parser hands on.
    class Handler {
    public:
        virtual ~Handler() = default;
        // A character byte in the ground state: 0x20-0x7E and 0x80-0xFF.
        virtual void print(std::uint8_t byte) = 0;
        // A run of such bytes, count of them, as print() would take them
        // one by one (which this does unless a handler knows better).
        virtual void print_run(const std::uint8_t* bytes, std::size_t count)
        {
            for (std::size_t i = 0; i < count; ++i)
                print(bytes[i]);
        }
        // A C0 control (0x00-0x1F but ESC), also one met inside a sequence;
        // CAN and SUB after cancelling any sequence.
        virtual void execute(std::uint8_t control) = 0;
        // ESC with its intermediates and final byte, a CSI sequence, or a
        // string ended by BEL or ST.
        virtual void dispatch(const Sequence& sequence) = 0;
        // A sequence that the parser itself gave up on: cut short by CAN,
        // SUB or ESC, or malformed (CSI ignore).
        virtual void cancelled(const Sequence& sequence) = 0;
    };

    // Hands every byte to handler in order. columns, when given, holds the
    // input column of each byte (as for text converted from UTF-8) for the
    // places of sequences.
    void feed(std::string_view bytes, Handler& handler, std::span<const std::uint32_t> columns = {});
    // Ends the input: a sequence still open is handed to cancelled().
    void finish(Handler& handler);
    // Whether the parser is in the ground state.
    bool idle() const;
    // Whether DEL (0x7F) is a character handed to print(), as in art files
    // where it is a glyph; by default it is ignored, as terminals do.
    void set_delete_printed(bool printed) { delete_printed_ = printed; }

    // The states of the machine, exposed for the tests of its table.
    enum class State : std::uint8_t {
        ground,
        escape,
        escape_intermediate,
        csi_entry,
        csi_param,
        csi_intermediate,
        csi_ignore,
        osc_string,
        dcs_string,
        sos_string,    // SOS, PM and APC: their content is swallowed alike
        string_escape, // an ESC inside a string: ST if a backslash follows
    };
    State state() const { return state_; }

private:
    void begin(const Place& where);
    std::size_t control_sequence(std::string_view bytes, std::size_t at, const Place& where, Handler& handler);
    void record(std::uint8_t byte);
    void string_byte(std::uint8_t byte);

    State state_ = State::ground;
    bool delete_printed_ = false;
    bool parameters_full_ = false; // digits after the last kept parameter are dropped
    Sequence sequence_;
    std::array<char, Sequence::max_string> string_{};
    std::size_t string_length_ = 0;
    Place escape_place_; // where the ESC inside a string was
    std::size_t line_ = 1;
    std::size_t line_bytes_ = 0; // bytes of this line before the next one
};

} // namespace ansi
