/*
 * Sorts a command line into options and operands, checks the values given, and prints the answers
 * the tools share. The functions that read or check input print nothing: they return failure with
 * a message in *error, and usage_error and failure print such a message and hand back the exit
 * status. parse_arguments checks only that an option is known and has a value exactly when it
 * takes one; what the value means is left to checks such as whole_number and has_value.
 */
#include "tools/shared/arguments.hpp"

#include <strings.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>

#include "text/report.hpp"

namespace toolshared {
namespace {

const OptionSpec* find_spec(std::span<const OptionSpec> specs, std::string_view name)
{
    for (const OptionSpec& spec : specs)
        if (spec.name == name || (!spec.alias.empty() && spec.alias == name))
            return &spec;
    return nullptr;
}

} // namespace

std::optional<Arguments> parse_arguments(const std::vector<std::string>& args, std::span<const OptionSpec> specs,
                                         std::string* error)
{
    Arguments parsed;
    bool options_end = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and an empty argument are shorter than two characters, so they become
        // operands.
        if (options_end || arg.size() < 2 || arg[0] != '-') {
            parsed.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_end = true;
            continue;
        }
        // A mistake found earlier has already ended the reading: "--bogus --help" is an error,
        // "--help --bogus" is not.
        if (arg == "-h" || arg == "--help") {
            parsed.help = true;
            return parsed;
        }
        if (arg == "--version") {
            parsed.version = true;
            return parsed;
        }
        std::string name = arg;
        std::optional<std::string> value;
        // Only a "--" spelling is split, at its first '=': "--title=a=b" gives the value "a=b",
        // while "-o=x" is looked up whole.
        if (const std::size_t equals = arg.find('='); arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        }
        const OptionSpec* spec = find_spec(specs, name);
        if (!spec) {
            *error = "unknown option '" + name + "'";
            return std::nullopt;
        }
        if (!spec->takes_value && value) {
            *error = "option '" + name + "' takes no value";
            return std::nullopt;
        }
        if (spec->takes_value && !value) {
            if (i + 1 == args.size()) {
                *error = "option '" + name + "' needs a value";
                return std::nullopt;
            }
            // The next argument is used up whatever it is, so "--help" or "--" here is a value and
            // loses its own meaning.
            value = args[++i];
        }
        parsed.options.push_back({std::string(spec->name), name, value.value_or("")});
    }
    return parsed;
}

bool whole_number(std::string_view option, const std::string& text, long low, long high, long* value,
                  std::string* error)
{
    long parsed = 0;
    const char* end = text.data() + text.size();
    const auto [stop, failed] = std::from_chars(text.data(), end, parsed);
    // from_chars stops at the first character that is no digit, so stop != end refuses "12x". A
    // leading space or '+' fails as well, and a number too big for long sets failed. *value
    // changes only on success.
    if (text.empty() || failed != std::errc() || stop != end || parsed < low || parsed > high) {
        *error = std::string(option) + " takes a whole number from " + std::to_string(low) + " to " +
                 std::to_string(high) + ", not '" + text + "'";
        return false;
    }
    *value = parsed;
    return true;
}

bool has_value(const GivenOption& given, std::string_view what, std::string* error)
{
    if (!given.value.empty())
        return true;
    *error = given.spelled + " takes " + std::string(what) + ", not an empty one";
    return false;
}

bool same_word(std::string_view word, std::string_view text)
{
    return word.size() == text.size() && strncasecmp(word.data(), text.data(), word.size()) == 0;
}

std::string not_a_word(std::string_view option, const std::vector<std::string_view>& listed, const std::string& text)
{
    std::string words;
    // The first word gets no separator and a later last one gets " or ": three give "A, B or C",
    // one gives just "A".
    for (std::size_t i = 0; i < listed.size(); ++i)
        words += std::string(i == 0 ? "" : i + 1 == listed.size() ? " or " : ", ") + std::string(listed[i]);
    return std::string(option) + " takes " + words + ", not '" + text + "'";
}

const char* version() { return BIG5VGA_VERSION; }

std::string version_text() { return std::string(program_invocation_short_name) + " " + version() + "\n"; }

int usage_error(const std::string& message)
{
    platform::report("%s (try --help)", message.c_str());
    return status_usage;
}

int failure(const std::string& message, int status)
{
    platform::report("%s", message.c_str());
    return status;
}

int run_tool(int (*body)(int, char**), int argc, char** argv)
{
    try {
        // Catching here unwinds body first, so its local objects are destroyed before the message
        // is printed. Any other exception passes through.
        return body(argc, argv);
    } catch (const std::bad_alloc&) {
        return failure("out of memory");
    }
}

int print_text(const std::string& text)
{
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    // The flush comes first in the test so that it runs even when fwrite fell short. Buffered text
    // may reach the device only now, so a full disk can go unnoticed until this call.
    if (std::fflush(stdout) == 0 && written)
        return 0;
    // fflush after a failed write can find nothing left to write: the
    // first failure's errno is the one that tells.
    const int reason = errno;
    std::clearerr(stdout);
    return failure(std::string("cannot write standard output: ") + std::strerror(reason ? reason : EIO));
}

} // namespace toolshared
