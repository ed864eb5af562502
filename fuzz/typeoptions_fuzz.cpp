// The tools' shared option parser, big5vga-type's options on top of it, and
// the whole-number reader they use, over random argument lists.
//
// Shared parser, against a table of options like a tool's: what it accepts
// it accepts again when written back as "--name=value" options, "--" and
// the operands, with the same result; every option it gives is one of the
// table's, with a value exactly when the option takes one; every failure
// is one line (unless an argument quoted in it holds a line break). big5vga-type's parser: on success every setting is
// in its documented range; every failure is one line. whole_number: what it accepts is an optional '-' and digits, the
// number they say, in range.
//
// Input: the arguments, separated by NUL bytes. An argument starting with
// a byte 0x01-0x1F starts with the option name it stands for (table
// below), the rest of the argument after it, so the fuzzer need not find
// the names.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzzinput.hpp"
#include "tools/shared/arguments.hpp"
#include "tools/type/options.hpp"

namespace {

const char* const names[] = {
    "--dots", "--writer", "--x", "--y", "--gap", "--colour", "--from", "--drive-c", "--tabs", "--leading",
    "--output", "-o", "--quiet", "--help", "-h", "--version", "--", "-", "--cjk", "--sheet", "-q", "--dots=",
    "--y=", "--quiet=", "--output=", "--from=", "--x=-", "--tabs=", "--colour=", "--nosuch", "-x",
};
static_assert(sizeof names / sizeof names[0] == 31);

constexpr toolshared::OptionSpec specs[] = {
    {"--dots", "", true},  {"--x", "", true},   {"--y", "", true},          {"--output", "-o", true},
    {"--quiet", "-q", false}, {"--cjk", "", true}, {"--sheet", "", true}, {"--verbose", "", false},
};

// An error quotes what was given as it was given, so it is one line when
// no argument holds a line break.
bool multiline_args = false;

bool one_line(const std::string& error)
{
    return !error.empty() && (multiline_args || error.find('\n') == std::string::npos);
}

std::vector<std::string> arguments(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> args;
    std::string arg;
    const auto finish = [&] {
        if (!arg.empty() && static_cast<unsigned char>(arg[0]) < 0x20 && arg[0] != 0)
            arg = names[static_cast<unsigned char>(arg[0]) - 1] + arg.substr(1);
        args.push_back(arg);
        arg.clear();
    };
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            finish();
        else
            arg.push_back(static_cast<char>(data[i]));
    }
    if (size > 0)
        finish();
    return args;
}

const toolshared::OptionSpec* spec_of(const std::string& name)
{
    for (const auto& spec : specs)
        if (spec.name == name)
            return &spec;
    return nullptr;
}

void check_shared(const std::vector<std::string>& args)
{
    std::string error;
    const auto parsed = toolshared::parse_arguments(args, specs, &error);
    if (!parsed) {
        FUZZ_CHECK(one_line(error), "not a one-line error: '%s'", error.c_str());
        return;
    }
    FUZZ_CHECK(parsed->options.size() + parsed->operands.size() <= args.size(), "more parts than arguments");
    for (const auto& given : parsed->options) {
        const toolshared::OptionSpec* spec = spec_of(given.name);
        FUZZ_CHECK(spec != nullptr, "an option '%s' not in the table", given.name.c_str());
        FUZZ_CHECK(spec->takes_value || given.value.empty(), "a value for '%s'", given.name.c_str());
    }
    if (parsed->help || parsed->version)
        return;

    std::vector<std::string> again;
    for (const auto& given : parsed->options)
        again.push_back(spec_of(given.name)->takes_value ? given.name + "=" + given.value : given.name);
    again.push_back("--");
    again.insert(again.end(), parsed->operands.begin(), parsed->operands.end());
    const auto reparsed = toolshared::parse_arguments(again, specs, &error);
    FUZZ_CHECK(reparsed.has_value(), "written back, refused: %s", error.c_str());
    FUZZ_CHECK(!reparsed->help && !reparsed->version && reparsed->operands == parsed->operands &&
                   reparsed->options.size() == parsed->options.size(),
               "written back, read otherwise");
    for (std::size_t i = 0; i < parsed->options.size(); ++i)
        FUZZ_CHECK(reparsed->options[i].name == parsed->options[i].name &&
                       reparsed->options[i].value == parsed->options[i].value,
                   "option %zu written back, read otherwise", i);
}

void check_type(const std::vector<std::string>& args)
{
    typetool::Options options;
    std::string error;
    if (!typetool::parse_options(args, &options, &error)) {
        FUZZ_CHECK(one_line(error), "not a one-line error: '%s'", error.c_str());
        return;
    }
    FUZZ_CHECK(options.dots == 24 || options.dots == 15, "dots %d", options.dots);
    FUZZ_CHECK(options.y >= 0 && options.y <= 479, "y %d", options.y);
    FUZZ_CHECK(options.tabs >= 0 && options.tabs <= 100, "tabs %d", options.tabs);
    FUZZ_CHECK(options.leading >= 0 && options.leading <= 479, "leading %d", options.leading);
    FUZZ_CHECK(!options.output.empty() && !options.input.empty(), "an empty file name");
    FUZZ_CHECK(!options.drive_c || !options.drive_c->empty(), "an empty drive C:");
}

void check_whole_number(const std::vector<std::string>& args)
{
    for (const std::string& text : args) {
        for (const long low : {-32768L, 0L, 3L}) {
            const long high = low + 1000;
            long value = 12345;
            std::string error;
            if (!toolshared::whole_number("--n", text, low, high, &value, &error)) {
                FUZZ_CHECK(one_line(error), "not a one-line error: '%s'", error.c_str());
                FUZZ_CHECK(value == 12345, "a value written on failure");
                continue;
            }
            const std::size_t digits = text[0] == '-' ? 1 : 0;
            FUZZ_CHECK(text.size() > digits && text.find_first_not_of("0123456789", digits) == std::string::npos,
                       "'%s' taken for a whole number", text.c_str());
            FUZZ_CHECK(value >= low && value <= high && value == std::strtol(text.c_str(), nullptr, 10),
                       "'%s' read as %ld", text.c_str(), value);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string> args = arguments(data, size);
    multiline_args = false;
    for (const std::string& arg : args)
        multiline_args = multiline_args || arg.find('\n') != std::string::npos;
    check_shared(args);
    check_type(args);
    check_whole_number(args);
    return 0;
}
