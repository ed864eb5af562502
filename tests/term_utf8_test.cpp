// big5vga-term --encoding utf-8 with real full-screen programs (dialog,
// vim, mc), cell by cell against tmux: the same program, at 80x24 with
// TERM=screen in C.UTF-8, is run in tmux -u and in big5vga-term headless;
// what tmux's pane holds, each character put in the column tmux gives it
// (glibc's wcwidth, counted here), is painted through the engine and held
// against big5vga-term's snapshot, the cursor included. A program that is
// not installed skips with a message (scripts/setup installs them).

#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include <wchar.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ansi/painter.hpp"
#include "ansi/screen.hpp"
#include "font/fontfiles.hpp"
#include "platform/screen/framebuffer.hpp"
#include "tests/support/drivec.hpp"
#include "tests/support/fontfixture.hpp"
#include "tests/support/pngread.hpp"
#include "tests/support/program.hpp"
#include "tests/support/screencompare.hpp"
#include "tests/support/tempdir.hpp"
#include "tests/support/xvfb.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::find_tool;
using testsupport::program_path;
using testsupport::RunOptions;

// The columns glibc's C.UTF-8 counts for c, as tmux and the programs count
// them.
int columns_of(char32_t c)
{
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    const locale_t before = uselocale(utf8);
    const int width = wcwidth(static_cast<wchar_t>(c));
    uselocale(before);
    return width;
}

// What tmux's pane shows: its lines as capture-pane -p -e -N gives them
// (UTF-8, with SGR sequences where the attributes change), and the cursor.
struct Pane {
    std::vector<std::string> lines;
    int cursor_column = 0;
    int cursor_row = 0;
    bool cursor_shown = false;
};

class Tmux {
public:
    explicit Tmux(const fs::path& dir) : socket_((dir / "tmux.socket").string()), conf_((dir / "tmux.conf").string())
    {
        testsupport::write_file(conf_, "set -g status off\nset -g default-terminal screen\n");
    }
    ~Tmux() { run({"kill-server"}); }

    testsupport::RunResult run(std::vector<std::string> args) const
    {
        RunOptions o;
        o.args = {"-u", "-S", socket_, "-f", conf_};
        o.args.insert(o.args.end(), args.begin(), args.end());
        o.env["LANG"] = "C.UTF-8";
        o.env["LC_ALL"] = std::nullopt;
        o.env["TERM"] = "screen";
        o.env["TMUX"] = std::nullopt;
        o.timeout_seconds = 20;
        return testsupport::run_program(find_tool("tmux"), o);
    }

    // Runs command (a shell command line) in a new 80x24 pane in directory
    // cwd and waits until the pane has stood still for a second.
    std::optional<Pane> show(const std::string& command, const std::string& cwd, std::string* why) const
    {
        const auto started =
            run({"new-session", "-d", "-x", "80", "-y", "24", "-c", cwd, "env TERM=screen LANG=C.UTF-8 " + command});
        if (started.status != 0) {
            *why = "tmux new-session: " + started.err;
            return std::nullopt;
        }
        std::string last;
        auto still_since = std::chrono::steady_clock::now();
        const auto until = still_since + 20s;
        while (std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(200ms);
            const auto capture = run({"capture-pane", "-p", "-e", "-N"});
            if (capture.status != 0)
                break;
            if (capture.out != last) {
                last = capture.out;
                still_since = std::chrono::steady_clock::now();
                continue;
            }
            if (std::chrono::steady_clock::now() - still_since < 1s)
                continue;
            Pane pane;
            std::stringstream lines(last);
            std::string line;
            while (std::getline(lines, line))
                pane.lines.push_back(line);
            const auto cursor = run({"display", "-p", "#{cursor_x} #{cursor_y} #{cursor_flag}"});
            std::stringstream(cursor.out) >> pane.cursor_column >> pane.cursor_row >> pane.cursor_shown;
            return pane;
        }
        *why = "tmux's pane never stood still";
        return std::nullopt;
    }

private:
    std::string socket_;
    std::string conf_;
};

// The pane as cells: each line's characters put in the columns their widths
// give, its SGR sequences as they come, into a UTF-8 screen of the engine.
std::string pane_bytes(const Pane& pane)
{
    std::string bytes = "\x1b[?7l";
    for (std::size_t r = 0; r < pane.lines.size() && r < 24; ++r) {
        const std::string& line = pane.lines[r];
        int column = 0;
        for (std::size_t i = 0; i < line.size();) {
            const auto b = static_cast<unsigned char>(line[i]);
            if (b == 0x1B) {
                const std::size_t end =
                    line.find_first_of("@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~", i + 2);
                bytes += line.substr(i, end - i + 1);
                i = end + 1;
                continue;
            }
            const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            const std::string character = line.substr(i, length);
            char32_t c = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
            for (std::size_t k = 1; k < length; ++k)
                c = c << 6 | (static_cast<unsigned char>(line[i + k]) & 0x3F);
            const int width = columns_of(c);
            if (width != 0)
                bytes += "\x1b[" + std::to_string(r + 1) + ";" + std::to_string(column + 1) + "H";
            bytes += character;
            column += width < 0 ? 1 : width;
            i += length;
        }
    }
    return bytes;
}

class TermUtf8 : public testing::Test {
protected:
    void SetUp() override { testsupport::write_font_set(drive_.path()); }

    // The engine's picture of tmux's pane, rows 0-383, with the cursor as
    // the terminal draws it (its cell's last two pixel rows in the cell's
    // foreground); the status line as the snapshot has it.
    platform::Framebuffer expected(const Pane& pane, const platform::Framebuffer& actual)
    {
        openfont15("c:\\et3\\");
        ansi::Screen screen(80, 24, ansi::LineFeed::terminal);
        screen.set_utf8(true);
        screen.feed(pane_bytes(pane));
        platform::framebuffer().pixels.fill(0);
        for (int r = 0; r < 24; ++r)
            ansi::paint_row(screen.row(r), screen.characters(r), r * 16, ansi::Look{});
        closefont15();
        platform::Framebuffer picture = platform::framebuffer();
        if (pane.cursor_shown && pane.cursor_row < 24 && pane.cursor_column < 80) {
            const std::uint8_t colour = screen.at(pane.cursor_row, pane.cursor_column).foreground;
            for (int dy = 14; dy < 16; ++dy)
                for (int dx = 0; dx < 8; ++dx)
                    picture.at(pane.cursor_column * 8 + dx, pane.cursor_row * 16 + dy) = colour;
        }
        std::copy(actual.pixels.begin() + 384 * 640, actual.pixels.end(), picture.pixels.begin() + 384 * 640);
        return picture;
    }

    // Runs command in big5vga-term --encoding utf-8 headless in cwd, waits
    // until its screen has been still (snapshots) for two seconds, types
    // quit, and returns the last snapshot.
    std::optional<platform::Framebuffer> in_term(const std::string& command, const std::string& cwd,
                                                 const std::string& quit, const std::string& home, std::string* why)
    {
        const fs::path shots = work_.path() / "shots";
        fs::create_directories(shots);
        RunOptions run;
        run.args = {"--encoding", "utf-8", "--", "sh", "-c", "exec env TERM=screen LANG=C.UTF-8 " + command};
        run.env["BIG5VGA_DRIVE_C"] = drive_.str();
        run.env["BIG5VGA_VIDEO"] = "headless";
        run.env["BIG5VGA_SNAPSHOTS"] = shots.string();
        run.env["LANG"] = "C.UTF-8";
        run.env["LC_ALL"] = std::nullopt;
        run.env["HOME"] = home;
        run.cwd = cwd;
        run.timeout_seconds = 40;
        testsupport::Spawned term(program_path("big5vga-term"), run);
        const auto count = [&shots] {
            int n = 0;
            while (fs::exists(shots / ("screen-" + std::to_string(n + 1) + ".png")))
                ++n;
            return n;
        };
        int seen = 0;
        auto still_since = std::chrono::steady_clock::now();
        const auto until = still_since + 30s;
        while (std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(100ms);
            const int now = count();
            if (now != seen) {
                seen = now;
                still_since = std::chrono::steady_clock::now();
            } else if (seen > 0 && std::chrono::steady_clock::now() - still_since > 2s) {
                break;
            }
        }
        term.write_input(quit);
        term.close_input();
        const testsupport::RunResult r = term.finish();
        if (seen == 0) {
            *why = "big5vga-term saved no snapshot: " + r.err;
            return std::nullopt;
        }
        std::this_thread::sleep_for(50ms);
        return testsupport::screen_from_png((shots / ("screen-" + std::to_string(seen) + ".png")).string(), why);
    }

    // The program in both, the pictures compared; each run has a HOME of
    // its own, a copy of home (empty when home is), so that what the first
    // run saves there cannot change what the second shows.
    void check(const std::string& program, const std::string& command, const std::string& quit, const std::string& cwd,
               const fs::path& home = {})
    {
        if (find_tool(program).empty() || find_tool("tmux").empty()) {
            GTEST_SKIP() << program << " or tmux is not installed (scripts/setup installs them)";
        }
        const testsupport::TempDir tmux_home, term_home;
        if (!home.empty()) {
            fs::copy(home, tmux_home.path(), fs::copy_options::recursive);
            fs::copy(home, term_home.path(), fs::copy_options::recursive);
        }
        std::string why;
        const testsupport::TempDir tmux_dir;
        const Tmux tmux(tmux_dir.path());
        const auto pane = tmux.show("HOME=" + tmux_home.str() + " " + command, cwd, &why);
        ASSERT_TRUE(pane) << why;
        const auto actual = in_term(command, cwd, quit, term_home.str(), &why);
        ASSERT_TRUE(actual) << why;
        EXPECT_TRUE(testsupport::same_screen(*actual, expected(*pane, *actual), "term-utf8-" + program));
    }

    testsupport::DriveC drive_;
    testsupport::TempDir work_;
};

// The characters that were drawn two cells wide through Big5 before, or
// that Big5 holds in two forms: dashes, quotes, the ellipsis, circles,
// heavy and rounded lines, dashes of lines, the low blocks; and Chinese,
// Latin and what neither Big5 nor code page 437 has.
const char* const sample = "價格—“引號”… ○● ┏━┓ ╭╮ ┄ ▁▂▃ 中文 é ß Я 简体";

TEST_F(TermUtf8, DialogMatchesTmux)
{
    const std::string text = std::string(sample) + "\\n\\nPress Enter.";
    check("dialog", "dialog --msgbox '" + text + "' 12 64", "\r", work_.str());
}

TEST_F(TermUtf8, VimMatchesTmux)
{
    // The cursor on the last character of a line: after "—" in vim it sat
    // one column left of the text when "—" took two cells. Also a line
    // whose two-cell character does not fit the last column (vim fills it
    // with '>' and goes on in the next row), and combining marks.
    const fs::path file = work_.path() / "text.txt";
    std::string wide = "a";
    for (int i = 0; i < 50; ++i)
        wide += "中";
    testsupport::write_file(file, std::string(sample) + " end\n—x—y—z\n中文—“”…\n" + wide +
                                      "\ne\u0301 a\u0308\u0323 \u0915\u094d\u0937 x\n");
    check("vim", "vim -u NONE -i NONE -N -n '+normal 2G$' text.txt", "\x1b:qa!\r", work_.str());
}

TEST_F(TermUtf8, MidnightCommanderMatchesTmux)
{
    // Both panels on a directory of names with such characters, whose
    // times and whose parent's stay fixed; no hints and no free space shown,
    // which change from run to run.
    const fs::path top = work_.path() / "top";
    const fs::path list = top / "list";
    const fs::path home = work_.path() / "home";
    fs::create_directories(list);
    fs::create_directories(home / ".config" / "mc");
    testsupport::write_file(home / ".config" / "mc" / "ini",
                            "[Layout]\nmessage_visible=false\nfree_space=false\n[Midnight-Commander]\n"
                            "use_internal_edit=true\nconfirm_exit=false\n");
    for (const char* name : {"中文.txt", "“quoted”.txt", "dash—dash", "○●.txt", "é.txt", "┏━┓╭╮.txt", "简体.txt"})
        testsupport::write_file(list / name, "");
    const auto fixed = [](const fs::path& p) {
        struct utimbuf times {
            1796119200, 1796119200
        }; // 2026-12-01 10:00 UTC
        utime(p.c_str(), &times);
    };
    for (const auto& entry : fs::directory_iterator(list))
        fixed(entry.path());
    fixed(list);
    fixed(top);
    const std::string panel = list.string();
    check("mc", "mc -u " + panel + " " + panel, "\x1b[21~", list.string(), home);
}

} // namespace
