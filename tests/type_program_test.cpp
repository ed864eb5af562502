#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/screen/framebuffer.hpp"
#include "tests/support/fontfixture.hpp"
#include "tests/support/pngread.hpp"
#include "tests/support/program.hpp"
#include "tests/support/screencompare.hpp"
#include "tests/support/screenmodel.hpp"
#include "tests/support/tempdir.hpp"

namespace {

namespace fs = std::filesystem;
using platform::Framebuffer;
using testsupport::FontDrive;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::TempDir;

// ---- The model: what the screens should show, worked out from the
// layout rules directly, pixel by pixel, on font files of random bits. ----

bool is_lead(unsigned b) { return b >= 0xA1 && b <= 0xF9; }
bool is_trail(unsigned b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE); }

struct Settings {
    int dots = 24;
    bool wide = false;
    int x = 0, y = 0, gap = 0, colour = 15;
};

// One line as a writer draws it: each glyph's left edge is the one before
// plus that glyph's advance, in 16-bit arithmetic as the writers keep it.
void model_line(Framebuffer& screen, const FontDrive& fonts, const std::string& text, int top, const Settings& s)
{
    const std::string suffix = s.dots == 24 ? ".24" : ".15";
    const auto paint = [&](const std::string& name, int record, int left) {
        testsupport::paint_record(screen, testsupport::font_file(name), fonts.bytes(name.c_str()), record, left, top,
                                  static_cast<std::uint8_t>(s.colour));
    };
    const int cell = s.dots == 24 ? 12 : 8;
    const auto byte = [&text](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    std::int16_t left = static_cast<std::int16_t>(s.x);
    int advance = 0;
    for (std::size_t i = 0; i < text.size();) {
        left = static_cast<std::int16_t>(left + advance);
        const unsigned lead = byte(i), trail = byte(i + 1);
        const bool pair = is_lead(lead) && is_trail(trail);
        if (s.wide || pair) {
            if (const auto place = pair ? testsupport::big5record(lead, trail) : std::nullopt)
                paint(place->stem + suffix, place->record, left);
            advance = s.wide ? 2 * cell + s.gap : 2 * (cell + s.gap);
            i += 2;
        } else {
            paint("ASCFONT" + suffix, static_cast<int>(lead), left);
            advance = cell + s.gap;
            i += 1;
        }
    }
}

// The screens of a whole input: a line goes on the current screen while
// its glyphs end on row 479 or above; the first line of a screen always does.
std::vector<Framebuffer> model_screens(const FontDrive& fonts, const std::vector<std::string>& lines,
                                       const Settings& s)
{
    const int height = s.dots == 24 ? 24 : 16;
    const int rows = s.dots == 24 ? 24 : 15;
    std::vector<Framebuffer> screens(1);
    int top = s.y;
    bool empty = true;
    for (const std::string& line : lines) {
        if (!empty && top + rows - 1 > 479) {
            screens.emplace_back();
            top = s.y;
        }
        model_line(screens.back(), fonts, line, top, s);
        top += height;
        empty = false;
    }
    return screens;
}

// ---- Running the program ----

class Type : public ::testing::Test {
protected:
    std::vector<Framebuffer> model(const std::vector<std::string>& lines, const Settings& s) const
    {
        return model_screens(fonts, lines, s);
    }

    RunOptions run_options(const Settings& s, const std::string& input) const
    {
        RunOptions o;
        o.args = {"--dots", std::to_string(s.dots), "--writer", s.wide ? "wide" : "mixed",
                  "--x", std::to_string(s.x), "--y", std::to_string(s.y),
                  "--gap", std::to_string(s.gap), "--colour", std::to_string(s.colour),
                  "--from", "big5", "--tabs", "0", "--quiet", "-o", png().string()};
        o.env["BIG5VGA_DRIVE_C"] = drive.str();
        o.input = input;
        return o;
    }
    RunResult run(const RunOptions& o) const
    {
        return testsupport::run_program(testsupport::program_path("big5vga-type"), o);
    }
    fs::path png() const { return out.path() / "screen.png"; }
    fs::path png(int n) const { return out.path() / ("screen-" + std::to_string(n) + ".png"); }
    std::vector<std::string> written() const { return testsupport::file_names(out.path()); }

    // The files of a successful run, in order, checked against the model.
    void expect_screens(const std::vector<Framebuffer>& expected, const std::string& name) const
    {
        std::vector<std::string> names;
        if (expected.size() == 1)
            names.push_back("screen.png");
        for (std::size_t n = 1; expected.size() > 1 && n <= expected.size(); ++n)
            names.push_back("screen-" + std::to_string(n) + ".png");
        std::vector<std::string> sorted = names;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(written(), sorted) << name;
        for (std::size_t n = 0; n < expected.size(); ++n) {
            std::string why;
            const std::optional<Framebuffer> actual =
                testsupport::screen_from_png((out.path() / names[n]).string(), &why);
            ASSERT_TRUE(actual) << why;
            EXPECT_TRUE(testsupport::same_screen(*actual, expected[n], name + "-" + std::to_string(n + 1))) << name;
        }
    }
    void clear_output() const
    {
        for (const auto& entry : fs::directory_iterator(out.path()))
            fs::remove_all(entry.path());
    }

    TempDir drive;
    TempDir out;
    const FontDrive fonts{drive.path(), testsupport::random_record_bytes(7)};
};

std::string joined(const std::vector<std::string>& lines, const std::string& eol)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + eol;
    return text;
}

// Random bytes other than NUL, CR and LF; about a third are lead bytes, so
// pairs, lone lead bytes and lead bytes at a line's end all turn up.
std::vector<std::string> random_lines(std::mt19937& random, int count, int longest)
{
    std::uniform_int_distribution<int> length(0, longest), value(1, 255);
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        std::string line;
        for (int n = length(random); n > 0; --n) {
            int b;
            do
                b = value(random);
            while (b == '\r' || b == '\n');
            line.push_back(static_cast<char>(b));
        }
        lines.push_back(line);
    }
    return lines;
}

TEST_F(Type, RandomTextMatchesTheModelPixelForPixel)
{
    const struct {
        const char* name;
        Settings s;
        int lines, longest;
        const char* eol;
    } cases[] = {
        {"mixed24", {24, false, 0, 0, 0, 15}, 20, 60, "\n"},
        {"mixed15-two-screens", {15, false, 13, 5, 1, 10}, 35, 90, "\r\n"},
        {"wide24", {24, true, 3, 7, -2, 2}, 19, 60, "\n"},
        {"wide15-right-edge", {15, true, 600, 0, 0, 12}, 30, 8, "\n"},
        {"mixed24-bottom-cut", {24, false, 590, 470, -5, 18}, 3, 10, "\n"},
        {"mixed15-bottom-cut", {15, false, 0, 466, 3, 255}, 2, 40, ""},
        {"mixed24-left-of-screen", {24, false, -20, 100, -30, 7}, 10, 40, "\n"},
        {"mixed15-one-place", {15, false, 300, 0, -8, 9}, 30, 12, "\n"},
        {"mixed24-edges-wrap", {24, false, 30000, 0, 500, 14}, 20, 300, "\n"},
        {"wide15-edges-wrap", {15, true, -32768, 2, 3000, 11}, 29, 200, "\n"},
    };
    std::mt19937 random(20240611);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = random_lines(random, c.lines, c.longest);
        std::string input = joined(lines, c.eol);
        if (*c.eol == '\0') { // no line ends at all: each byte string alone
            lines = {lines[0] + lines[1]};
            input = lines[0];
        }
        const RunResult r = run(run_options(c.s, input));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, "");
        expect_screens(model(lines, c.s), c.name);
        clear_output();
    }
}

// Every double-byte code, lead bytes A1 to F9, with each of its glyphs
// whole on the screen: both sets through both writers, over many screens.
TEST_F(Type, EveryDoubleByteCodeMatchesTheModel)
{
    std::vector<unsigned> codes;
    for (unsigned code = 0xA100; code <= 0xF9FF; ++code)
        if (is_trail(code & 0xFF))
            codes.push_back(code);
    ASSERT_EQ(codes.size(), 89u * 157u);

    for (const int dots : {24, 15}) {
        const std::size_t per_line = dots == 24 ? 26 : 40;
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < codes.size(); i += per_line) {
            std::string line;
            for (std::size_t j = i; j < std::min(codes.size(), i + per_line); ++j) {
                line.push_back(static_cast<char>(codes[j] >> 8));
                line.push_back(static_cast<char>(codes[j] & 0xFF));
            }
            lines.push_back(line);
        }
        for (const bool wide : {false, true}) {
            const Settings s{dots, wide, 0, 0, 0, 1 + (wide ? 8 : 0) + (dots == 24 ? 4 : 2)};
            const std::string name = "every-code-" + std::to_string(dots) + (wide ? "-wide" : "-mixed");
            SCOPED_TRACE(name);
            const RunResult r = run(run_options(s, joined(lines, "\n")));
            ASSERT_EQ(r.status, 0) << r.err;
            expect_screens(model(lines, s), name);
            clear_output();
        }
    }
}

// Each input with its settings, checked screen by screen against the
// model: how lines fill screens and files, where a first line that does not
// fit goes, a file against standard input, UTF-8 converted to Big5, and a
// run with no options at all, whose defaults read standard input and draw
// it with the 24-dot mixed writer in white from (0, 0) with no gap into
// screen.png in the current directory.
TEST_F(Type, EachInputDrawsItsScreens)
{
    const std::string a(30, 'a');
    const std::string text = "TOVA \xA4\xA4\xA4\xE5\nline two\n";
    const fs::path textfile = drive.path() / "text.big5";
    testsupport::write_file(textfile, text);
    // "TOVA 中文點陣字型顯示─範例測試！", then characters Big5 lacks.
    const std::string utf8 =
        "TOVA \xE4\xB8\xAD\xE6\x96\x87\xE9\xBB\x9E\xE9\x99\xA3\xE5\xAD\x97\xE5\x9E\x8B\xE9\xA1\xAF\xE7\xA4\xBA"
        "\xE2\x94\x80\xE7\xAF\x84\xE4\xBE\x8B\xE6\xB8\xAC\xE8\xA9\xA6\xEF\xBC\x81\r\n"
        "caf\xC3\xA9 \xF0\x9F\x98\x80!\n";
    const std::vector<std::string> utf8_as_big5 = {testsupport::big5sample, "caf? ?!"};
    const std::vector<std::string> cut = {"\xA4\xA4 one", "two", "three"};

    const struct {
        std::string name;
        Settings s;
        std::vector<std::string> args; // after the settings' own; "none": no arguments at all
        std::string input;
        std::vector<std::string> lines; // what the model draws
    } cases[] = {
        {"empty input: one blank screen", {}, {}, "", {}},
        {"one empty line", {}, {}, "\n", {""}},
        {"a full screen and its last newline", {}, {}, joined(std::vector<std::string>(20, a), "\n"),
         std::vector<std::string>(20, a)},
        {"one line more", {}, {}, joined(std::vector<std::string>(21, a), "\n"), std::vector<std::string>(21, a)},
        {"empty lines still count", {}, {}, std::string(41, '\n'), std::vector<std::string>(41, "")},
        {"cut-457", {24, false, 0, 457, 0, 15}, {}, joined(cut, "\n"), cut},
        {"cut-479", {24, false, 0, 479, 0, 15}, {}, joined(cut, "\n"), cut},
        {"stdin", {}, {"-"}, text, {"TOVA \xA4\xA4\xA4\xE5", "line two"}},
        {"file", {}, {textfile.string()}, "", {"TOVA \xA4\xA4\xA4\xE5", "line two"}},
        {"utf8-24", {24, false, 8, 16, 1, 14}, {"--from", "utf-8"}, utf8, utf8_as_big5},
        {"utf8-15", {15, false, 8, 16, 1, 14}, {"--from", "utf-8"}, utf8, utf8_as_big5},
        {"no options", {}, {"none"}, text, {"TOVA \xA4\xA4\xA4\xE5", "line two"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions o = run_options(c.s, c.input);
        if (c.args == std::vector<std::string>{"none"}) {
            o.args.clear();
            o.cwd = out.str();
        } else {
            o.args.insert(o.args.end(), c.args.begin(), c.args.end());
        }
        const RunResult r = run(o);
        ASSERT_EQ(r.status, 0) << r.err;
        expect_screens(model(c.lines, c.s), c.name);
        clear_output();
    }
}

// --wrap: each piece of a wrapped line is a line of its own, drawn from
// --x, filling screens as input lines do; where a line breaks was worked
// out by hand (five double-byte cells a line from x 520 at 24 dots, 560 at
// 15), so the model draws the pieces as plain lines.
TEST_F(Type, WrappedLinesAreLinesOfTheirOwnFromX)
{
    // 一二三四五，六 and 「七」
    const std::string comma = "\xA4\x40\xA4\x47\xA4\x54\xA5\x7C\xA4\xAD\xA1\x41\xA4\xBB";
    const std::string quoted = "\xA1\x75\xA4\x43\xA1\x76";
    std::string ideographs;
    for (int i = 0; i < 110; ++i)
        ideographs += "\xA4\x40";
    const struct {
        const char* name;
        Settings s;
        std::string input;
        std::vector<std::string> lines;
    } cases[] = {
        {"punctuation and words at 24 dots", {24, false, 520, 3, 0, 14},
         comma + "\n" + quoted + "\nab cd efghi ij\n\nshort\n",
         {"\xA4\x40\xA4\x47\xA4\x54\xA5\x7C", "\xA4\xAD\xA1\x41\xA4\xBB", quoted, "ab cd", "efghi ij", "",
          "short"}},
        {"the same at 15 dots", {15, false, 560, 0, 0, 9}, comma + "\n",
         {"\xA4\x40\xA4\x47\xA4\x54\xA5\x7C", "\xA4\xAD\xA1\x41\xA4\xBB"}},
        {"one line over two screens", {24, false, 520, 0, 0, 15}, ideographs + "\nend\n",
         [&] {
             std::vector<std::string> lines(22, ideographs.substr(0, 10));
             lines.push_back("end");
             return lines;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions o = run_options(c.s, c.input);
        o.args.push_back("--wrap");
        const RunResult r = run(o);
        ASSERT_EQ(r.status, 0) << r.err;
        expect_screens(model(c.lines, c.s), c.name);
        clear_output();
    }
}

// Only the set that draws is opened; a missing file of it ends the run
// with status 1, as the demo's does, before anything is written.
TEST_F(Type, FontFilesAreOpenedAsTheDemoOpensThem)
{
    const struct {
        const char* missing;
        int dots;
        int status;
    } cases[] = {
        {"STDFONT.24", 24, 1}, {"SPCFSUPP.24", 24, 1}, {"ASCFONT.15", 15, 1},
        {"STDFONT.24", 15, 0}, {"SPCFONT.15", 24, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.missing) + " with --dots " + std::to_string(c.dots));
        const fs::path font = drive.path() / "et3" / c.missing;
        fs::rename(font, drive.path() / "moved");
        Settings s;
        s.dots = c.dots;
        const RunResult r = run(run_options(s, "text\n"));
        fs::rename(drive.path() / "moved", font);
        EXPECT_EQ(r.status, c.status);
        // The demo's own "Cannot open" line is the demo's: the tool says
        // its one line on standard error alone.
        EXPECT_EQ(r.out, "");
        const std::string says = "big5vga-type: c:\\et3\\" + std::string(c.missing) + " is " + font.string() +
                                 " (drive C: is BIG5VGA_DRIVE_C): No such file or directory\n";
        EXPECT_EQ(r.err, c.status == 0 ? "" : says);
        EXPECT_EQ(written().size(), c.status == 0 ? 1u : 0u);
        clear_output();
    }
}

TEST_F(Type, DriveCComesFromTheOptionBeforeTheEnvironment)
{
    TempDir empty;
    RunOptions o = run_options(Settings{}, "x");
    o.env["BIG5VGA_DRIVE_C"] = empty.str();
    const RunResult without = run(o);
    EXPECT_EQ(without.status, 1);
    EXPECT_EQ(without.out, "");
    EXPECT_EQ(without.err, "big5vga-type: c:\\et3\\STDFONT.24 is " +
                               (fs::canonical(empty.path()) / "et3" / "STDFONT.24").string() +
                               " (drive C: is BIG5VGA_DRIVE_C): No such file or directory\n");
    o.args.insert(o.args.end(), {"--drive-c", drive.str()});
    const RunResult r = run(o);
    EXPECT_EQ(r.status, 0) << r.err;
    expect_screens(model({"x"}, Settings{}), "drive-c");
}

// It never shows a window or takes snapshots, whatever the settings say.
TEST_F(Type, RunsHeadlessWhateverTheEnvironment)
{
    TempDir snapshots;
    RunOptions o = run_options(Settings{}, "x");
    o.env["BIG5VGA_VIDEO"] = "window";
    o.env["BIG5VGA_SNAPSHOTS"] = snapshots.str();
    const RunResult r = run(o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "") << "no word of a window";
    EXPECT_TRUE(fs::is_empty(snapshots.path()));
    expect_screens(model({"x"}, Settings{}), "headless");
}

TEST_F(Type, HelpPrintsTheUsage)
{
    RunOptions o = run_options(Settings{}, "x");
    o.args.push_back("--help");
    const RunResult r = run(o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Usage: big5vga-type [OPTIONS] [FILE]\n", 0), 0u) << r.out;
    for (const char* option :
         {"--dots", "--writer", "--x", "--y", "--gap", "--colour", "--from", "--drive-c", "--output"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(written().empty());
}

// Each wrong call: one line on standard error, its status, no file at all
// (no PNG, no leftover of one), and the checks in their order: options,
// input, fonts.
TEST_F(Type, ErrorsSayOneLineAndLeaveNoFile)
{
    TempDir nofonts;
    const std::string longname(300, 'n');
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        bool fonts;
        int status;
        const char* says;
    } cases[] = {
        {"unknown option", {"--bogus"}, "x", true, 2, "unknown option '--bogus'"},
        {"number out of range", {"--colour", "256"}, "x", true, 2, "--colour takes a whole number from 0 to 255"},
        {"options before input", {"--y", "480", "/no/such/file"}, "x", true, 2, "--y takes"},
        {"missing file", {"/no/such/file"}, "", true, 2, "cannot read /no/such/file: No such file or directory"},
        {"a name that needs quotes", {"/no/such file\nhere"}, "", true, 2,
         "cannot read '/no/such file'$'\\n''here': No such file or directory"},
        {"a directory", {"/"}, "", true, 2, "cannot read /: Is a directory"},
        {"NUL byte", {}, std::string("one\ntwo\0\n", 9), true, 2, "line 2 holds a NUL byte"},
        {"input before fonts", {"/no/such/file"}, "", false, 2, "cannot read /no/such/file"},
        {"invalid UTF-8", {"--from", "utf-8"}, "ok\nok\n\xA4\xA4\n", true, 2, "line 3 is not valid UTF-8 (byte 1)"},
        {"line too long", {}, "a\n" + std::string(40000, 'a'), true, 2, "line 2 is longer than 32767 bytes"},
        {"no such directory", {"-o", "missing/screen.png"}, "x", true, 1, "cannot write missing/screen.png"},
        {"no such directory, several screens", {"-o", "missing/screen.png"}, std::string(25, '\n'), true, 1,
         "cannot write missing/screen-1.png"},
        {"name too long", {"-o", longname + ".png"}, "x", true, 1, "File name too long"},
        {"name too long, several screens", {"-o", longname + ".png"}, std::string(25, '\n'), true, 1,
         "File name too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions o;
        o.args = c.args;
        if (std::find(c.args.begin(), c.args.end(), "-o") == c.args.end())
            o.args.insert(o.args.end(), {"-o", png().string()});
        o.env["BIG5VGA_DRIVE_C"] = c.fonts ? drive.str() : nofonts.str();
        o.input = c.input;
        o.cwd = out.str();
        const RunResult r = run(o);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("big5vga-type: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(written(), std::vector<std::string>{}) << "a file is left";
        clear_output();
    }
}

} // namespace
