/*
 * Checks how a list of command-line words becomes an Options value, without running the program.
 * Lists that should be accepted go through parsed(), which records a failure if parse_options
 * refuses them and hands back the struct for field checks. Lists that should be refused go to
 * parse_options directly, because there the returned false and the error text are the result. Each
 * call gets a new Options and error string, so no case depends on an earlier one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/type/options.hpp"

namespace {

using typetool::Encoding;
using typetool::Options;
using typetool::parse_options;
using typetool::Writer;

// A refusal is recorded but does not end the test: gtest's ASSERT macros cannot be used in a
// function that returns a value. The caller's checks then run on whatever the parse left behind.
Options parsed(const std::vector<std::string>& args)
{
    Options options;
    std::string error;
    EXPECT_TRUE(parse_options(args, &options, &error)) << error;
    return options;
}

// What the defaults do is seen in the program's output: its tests draw a
// run with no options against the model.

TEST(TypeOptions, EveryOptionInBothSpellingsAndAnyOrder)
{
    // Both lists carry the same values, so one set of checks serves them. The second reverses the
    // order, joins values with '=' and puts the input name first.
    for (const auto& args : {
             std::vector<std::string>{"--dots", "15", "--writer", "wide", "--x", "-32768", "--y", "479", "--gap",
                                      "-7", "--colour", "255", "--from", "utf-8", "--drive-c", "/d", "-o", "p.png",
                                      "in.txt"},
             std::vector<std::string>{"in.txt", "--output=p.png", "--drive-c=/d", "--from=UTF8", "--colour=255",
                                      "--gap=-7", "--y=479", "--x=-32768", "--writer=wide", "--dots=15"},
         }) {
        const Options o = parsed(args);
        EXPECT_EQ(o.dots, 15);
        EXPECT_EQ(o.writer, Writer::wide);
        EXPECT_EQ(o.x, -32768);
        EXPECT_EQ(o.y, 479);
        EXPECT_EQ(o.gap, -7);
        EXPECT_EQ(o.colour, 255);
        EXPECT_EQ(o.from, Encoding::utf8);
        EXPECT_EQ(o.drive_c, "/d");
        EXPECT_EQ(o.output, "p.png");
        EXPECT_EQ(o.input, "in.txt");
    }
}

TEST(TypeOptions, TheLastOfARepeatedOptionWins)
{
    EXPECT_EQ(parsed({"--x", "5", "--x", "32767"}).x, 32767);
    // The capital B also shows that the encoding's name need not be in lower case.
    EXPECT_EQ(parsed({"--from", "utf-8", "--from", "Big5"}).from, Encoding::big5);
}

TEST(TypeOptions, FileNamesThatLookLikeOptions)
{
    EXPECT_EQ(parsed({"-"}).input, "-");
    // After "--" the next word is a name, so --x does not ask for its value here.
    EXPECT_EQ(parsed({"--", "--x"}).input, "--x");
    EXPECT_EQ(parsed({"--output", "--x"}).output, "--x") << "a value is taken as it is";
    EXPECT_EQ(parsed({"--gap", "-3"}).gap, -3);
}

TEST(TypeOptions, HelpStopsTheReading)
{
    // --nonsense would be refused if it were read, so success inside parsed() shows that reading
    // ended at --help.
    EXPECT_TRUE(parsed({"--x", "1", "--help", "--nonsense"}).help);
    EXPECT_TRUE(parsed({"-h", "--nonsense"}).help);
    EXPECT_TRUE(parsed({"--version", "--nonsense"}).version);
}

TEST(TypeOptions, LayoutEncodingAndQuiet)
{
    const Options o = parsed({"--tabs", "0", "--leading=479", "--quiet", "--from", "AUTO"});
    EXPECT_EQ(o.tabs, 0);
    EXPECT_EQ(o.leading, 479);
    EXPECT_TRUE(o.quiet);
    EXPECT_FALSE(o.wrap) << "wrapping is asked for";
    EXPECT_TRUE(parsed({"--wrap"}).wrap);
    EXPECT_EQ(o.from, Encoding::automatic);
    // The earlier utf-8 makes sure automatic comes from the later option and not from an untouched
    // default.
    EXPECT_EQ(parsed({"--from", "utf-8", "--from=auto"}).from, Encoding::automatic);
    EXPECT_EQ(parsed({"--tabs=100"}).tabs, 100);
}

TEST(TypeOptions, WrongArgumentsAreRefusedWithOneLine)
{
    // says is only a part of the expected message. Number cases sit one past a limit, such as 480
    // for --y, or are malformed; the twenty nines exceed 64 bits and must be quoted back whole.
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x", "3"}, "unknown option '-x'"},
        {{"--bogus=1"}, "unknown option '--bogus'"},
        {{"--x"}, "'--x' needs a value"},
        {{"--x", "32768"}, "--x takes a whole number from -32768 to 32767, not '32768'"},
        {{"--x", "-32769"}, "from -32768 to 32767"},
        {{"--gap", "40000"}, "--gap takes a whole number from -32768 to 32767"},
        {{"--y", "480"}, "--y takes a whole number from 0 to 479"},
        {{"--y", "-1"}, "from 0 to 479"},
        {{"--colour", "256"}, "--colour takes a whole number from 0 to 255"},
        {{"--colour", "-1"}, "from 0 to 255"},
        {{"--x", "1.5"}, "not '1.5'"},
        {{"--x", "12abc"}, "not '12abc'"},
        {{"--x", ""}, "not ''"},
        {{"--x", " 1"}, "not ' 1'"},
        {{"--x", "99999999999999999999"}, "not '99999999999999999999'"},
        {{"--dots", "16"}, "--dots takes 24 or 15, not '16'"},
        {{"--writer", "narrow"}, "--writer takes mixed or wide"},
        {{"--from", "gbk"}, "--from takes auto, big5, utf-8 or cp437"},
        {{"--drive-c", ""}, "--drive-c takes a directory"},
        {{"-o", ""}, "-o takes a file name"},
        {{"--tabs", "101"}, "--tabs takes a whole number from 0 to 100, not '101'"},
        {{"--tabs", "-1"}, "--tabs takes a whole number from 0 to 100"},
        {{"--leading", "480"}, "--leading takes a whole number from 0 to 479, not '480'"},
        {{"--quiet=yes"}, "option '--quiet' takes no value"},
        {{"--from", "latin1"}, "--from takes auto, big5, utf-8 or cp437, not 'latin1'"},
        {{"--output="}, "--output takes a file name"},
        {{"a.txt", "b.txt"}, "both 'a.txt' and 'b.txt'"},
        {{""}, "an empty name is no input file"},
        {{"--wrap", "--ansi"}, "--wrap does not go with --ansi"},
        {{"--wrap=yes"}, "option '--wrap' takes no value"},
    };
    for (const auto& c : cases) {
        Options options;
        std::string error;
        EXPECT_FALSE(parse_options(c.args, &options, &error)) << c.says;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        // Even a newline at the end fails.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

} // namespace
