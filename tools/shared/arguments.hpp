#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// The command line of every big5vga tool, read one way and answered in one
// voice:
//   -h, --help       the tool prints its usage and exits 0
//   --version        the tool prints "NAME VERSION" and exits 0
//   --name=value     the same as --name value; a value is taken as it is,
//                    even when it starts with '-'
//   --               every argument after it is an operand
//   -                an operand (standard input, by custom)
// A usage error is one line naming the option, then "(try --help)", and
// status 2; any other failure is one line and status 1.
namespace toolshared {

// One option a tool knows: its name ("--dots"), an optional second
// spelling ("-o" beside "--output"), and whether it takes a value.
struct OptionSpec {
    std::string_view name;
    std::string_view alias;
    bool takes_value;
};

// One option as given: its spec's name, the spelling used (for messages:
// "-o" or "--output"), and its value, empty for an option that takes none.
struct GivenOption {
    std::string name;
    std::string spelled;
    std::string value;
};

struct Arguments {
    bool help = false;    // -h or --help was given
    bool version = false; // --version was given
    std::vector<GivenOption> options; // in the order given
    std::vector<std::string> operands;
};

// Reads the arguments after the program's name against the tool's options.
// Options and operands may come in any order. -h, --help and --version end
// the reading where they stand (what follows them is not looked at). On a
// mistake returns nullopt with one line in *error that names the option
// ("unknown option '--bogus'", "option '--x' needs a value", "option
// '--quiet' takes no value"), without the program's name or "(try --help)".
std::optional<Arguments> parse_arguments(const std::vector<std::string>& args, std::span<const OptionSpec> specs,
                                         std::string* error);

// A whole number from low to high in text, for option, into *value (an
// integer type that holds the range); on failure false with "OPTION takes a
// whole number from LOW to HIGH, not 'TEXT'" in *error.
bool whole_number(std::string_view option, const std::string& text, long low, long high, long* value,
                  std::string* error);
template <typename Int>
bool whole_number(std::string_view option, const std::string& text, long low, long high, Int* value,
                  std::string* error)
{
    long parsed;
    if (!whole_number(option, text, low, high, &parsed, error))
        return false;
    *value = static_cast<Int>(parsed);
    return true;
}

// Whether an option that names something (what: "a directory") was given
// a name; if not, false with "OPTION takes WHAT, not an empty one" in
// *error.
bool has_value(const GivenOption& given, std::string_view what, std::string* error);

// One of the words an option takes, what it stands for, and whether the
// option's message lists it (a second spelling, "utf8" beside "utf-8", is
// not listed).
template <typename T>
struct Word {
    std::string_view word;
    T value;
    bool listed = true;
};

// Whether text is word, letter case aside.
bool same_word(std::string_view word, std::string_view text);

// "OPTION takes A, B or C, not 'TEXT'": the words listed.
std::string not_a_word(std::string_view option, const std::vector<std::string_view>& listed, const std::string& text);

// The value of the word text is, for option, into *value, letter case
// aside; on failure false with not_a_word's line in *error.
template <typename T>
bool word_option(std::string_view option, const std::string& text,
                 std::initializer_list<Word<std::type_identity_t<T>>> words, T* value, std::string* error)
{
    std::vector<std::string_view> listed;
    for (const Word<T>& w : words) {
        if (same_word(w.word, text)) {
            *value = w.value;
            return true;
        }
        if (w.listed)
            listed.push_back(w.word);
    }
    *error = not_a_word(option, listed, text);
    return false;
}

// The project's version ("1.0.0").
const char* version();

// The line --version prints: "big5vga-type 1.0.0\n".
std::string version_text();

// Statuses every tool exits with.
inline constexpr int status_failure = 1;
inline constexpr int status_usage = 2;

// Reports a usage error, "PROGRAM: MESSAGE (try --help)", and returns
// status_usage.
int usage_error(const std::string& message);

// Reports any other failure, "PROGRAM: MESSAGE", and returns status (a
// tool's own, such as big5vga-type's status for an input it cannot draw).
int failure(const std::string& message, int status = status_failure);

// Runs a tool's whole work, body(argc, argv), and returns its status. Memory
// that runs out anywhere in it (std::bad_alloc) ends it as any failure
// does: one line, "out of memory", and status_failure, after what it held
// (an output run, say) has been undone.
int run_tool(int (*body)(int, char**), int argc, char** argv);

// Writes text (the usage, the version) to standard output and flushes it.
// Returns 0, or status_failure with one line on standard error when the
// write fails (a full device, a closed standard output).
int print_text(const std::string& text);

// The start of every tool's run: reads the arguments after the program's
// name into *options with parse, the tool's parse_options (which sets
// options->help and options->version), and answers what every tool answers
// alike: a mistake with usage_error, --help with usage, --version with
// version_text(). The status to end with, or nullopt to go on to the work.
template <typename Options, typename Parse>
std::optional<int> read_options(int argc, char** argv, Parse parse, const std::string& usage, Options* options)
{
    std::string error;
    if (!parse(std::vector<std::string>(argv + 1, argv + argc), options, &error))
        return usage_error(error);
    if (options->help)
        return print_text(usage);
    if (options->version)
        return print_text(version_text());
    return std::nullopt;
}

} // namespace toolshared
