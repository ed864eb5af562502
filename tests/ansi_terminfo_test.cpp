#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "ansi/screen.hpp"

// The terminal sets TERM=screen, so programs write what Debian's terminfo
// entry "screen" says: every string capability it names for output must be
// carried out by the screen, none skipped. The entry is read from ncurses'
// own infocmp, and each capability expanded by its own tput.
namespace {

// The standard output of a shell command, and whether it ran to status 0.
bool output_of(const std::string& command, std::string* out)
{
    out->clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out->append(buffer, got);
    return pclose(pipe) == 0;
}

// name -> value of the entry's string capabilities, as infocmp -1 writes them.
std::map<std::string, std::string> string_capabilities()
{
    std::string listing;
    EXPECT_TRUE(output_of("infocmp -1 screen", &listing)) << "ncurses-bin's infocmp and ncurses-base's screen entry";
    std::map<std::string, std::string> caps;
    std::size_t at = 0;
    while (at < listing.size()) {
        std::size_t end = listing.find('\n', at);
        if (end == std::string::npos)
            end = listing.size();
        std::string line = listing.substr(at, end - at);
        at = end + 1;
        if (line.empty() || line[0] != '\t')
            continue;
        line = line.substr(1);
        if (!line.empty() && line.back() == ',')
            line.pop_back();
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos)
            caps[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return caps;
}

// What tput writes for a capability, with as many arguments as it takes.
std::string expanded(const std::string& name, const std::string& value)
{
    int arguments = 0;
    for (std::size_t i = value.find("%p"); i != std::string::npos; i = value.find("%p", i + 1))
        if (i + 2 < value.size())
            arguments = std::max(arguments, value[i + 2] - '0');
    std::string command = "tput -T screen " + name;
    static const char* const samples[] = {"5", "10", "1", "1", "1", "1", "1", "1", "1"};
    for (int i = 0; i < arguments; ++i)
        command += std::string(" ") + samples[i];
    std::string out;
    EXPECT_TRUE(output_of(command, &out)) << command;
    return out;
}

// Keys are what the terminal sends, not what it is sent; u6 and u8 are the
// forms of its answers; acsc is a table, checked below.
bool sent_to_the_terminal(const std::string& name)
{
    return name[0] != 'k' && name != "u6" && name != "u8" && name != "acsc";
}

TEST(AnsiTerminfo, EveryStringCapabilityOfScreenIsCarriedOut)
{
    const std::map<std::string, std::string> caps = string_capabilities();
    ASSERT_GT(caps.size(), 40u) << "the entry as infocmp gave it";
    std::size_t checked = 0;
    for (const auto& [name, value] : caps) {
        if (!sent_to_the_terminal(name))
            continue;
        ansi::Screen screen(80, 24, ansi::LineFeed::terminal);
        std::string answers;
        screen.on_answer = [&](std::string_view a) { answers += a; };
        screen.feed("some text\r\nand more" "\x1b[3;4H");
        const std::string bytes = expanded(name, value);
        screen.feed(bytes);
        EXPECT_EQ(screen.skipped().count, 0u) << name << "=" << value << ": " << screen.skipped().first;
        EXPECT_TRUE(screen.modes().autowrap || name == "rmam") << name;
        ++checked;
        // Where the capability puts the cursor, with the arguments 5 and 10.
        if (name == "cup") {
            EXPECT_EQ(screen.cursor_row(), 5);
            EXPECT_EQ(screen.cursor_column(), 10);
        } else if (name == "hpa") {
            EXPECT_EQ(screen.cursor_column(), 5);
        } else if (name == "vpa") {
            EXPECT_EQ(screen.cursor_row(), 5);
        } else if (name == "home") {
            EXPECT_EQ(screen.cursor_row() * 100 + screen.cursor_column(), 0);
        } else if (name == "u7") {
            EXPECT_EQ(answers, "\x1b[3;4R");
        } else if (name == "u9") {
            EXPECT_EQ(answers, "\x1b[?1;2c");
        } else if (name == "smcup") {
            EXPECT_TRUE(screen.modes().alternate);
        } else if (name == "smir") {
            EXPECT_TRUE(screen.modes().insert);
        } else if (name == "civis") {
            EXPECT_FALSE(screen.modes().cursor_visible);
        } else if (name == "smkx") {
            EXPECT_TRUE(screen.modes().application_cursor);
        } else if (name == "clear") {
            EXPECT_EQ(screen.at(0, 0).byte, ' ');
        } else if (name == "smul") {
            screen.feed("u");
            EXPECT_TRUE(screen.at(2, 3).flags & ansi::cellflag::underline);
        }
    }
    EXPECT_GT(checked, 50u);
}

TEST(AnsiTerminfo, EveryAlternateCharacterOfScreenIsDrawnFromLineDrawing)
{
    const std::map<std::string, std::string> caps = string_capabilities();
    const std::string acsc = caps.at("acsc");
    ansi::Screen screen(80, 24, ansi::LineFeed::terminal);
    screen.feed(expanded("enacs", caps.at("enacs")));
    std::string characters;
    // Pairs of (the VT100 name, what is sent); infocmp escapes the comma.
    std::size_t at = 0;
    const auto next = [&] {
        if (acsc[at] == '\\')
            ++at;
        return acsc[at++];
    };
    while (at < acsc.size()) {
        next(); // the VT100 name
        characters += next();
    }
    screen.feed(expanded("smacs", "") + characters + expanded("rmacs", "") + "q");
    EXPECT_EQ(screen.skipped().count, 0u);
    for (std::size_t i = 0; i < characters.size(); ++i)
        EXPECT_TRUE(screen.at(0, static_cast<int>(i)).flags & ansi::cellflag::line_drawing) << characters[i];
    EXPECT_FALSE(screen.at(0, static_cast<int>(characters.size())).flags & ansi::cellflag::line_drawing);
}

} // namespace
