// The command's locale follows the screen's encoding: glibc's own locale
// lookup (newlocale, LOCPATH) against locales that localedef makes in a
// directory of the test's own, never the system's; and bash, run by the
// real program, reading Big5 typed into it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/drivec.hpp"
#include "tests/support/fontfixture.hpp"
#include "tests/support/pngread.hpp"
#include "tests/support/program.hpp"
#include "tests/support/tempdir.hpp"
#include "tools/term/locale.hpp"

namespace {

namespace fs = std::filesystem;
using termtool::ChildLocale;
using termtool::Encoding;
using testsupport::RunOptions;
using testsupport::RunResult;

// Makes the locale source zh_TW in charmap as name in dir with localedef;
// false when localedef or its sources (Debian's locales) are missing.
bool make_locale(const fs::path& dir, const char* charmap, const std::string& name)
{
    RunOptions o;
    o.args = {"-i", "zh_TW", "-f", charmap, (dir / name).string()};
    for (const char* path : {"/usr/bin/localedef", "/usr/sbin/localedef"})
        if (fs::exists(path)) {
            const RunResult r = testsupport::run_program(path, o);
            return fs::exists(dir / name / "LC_CTYPE");
        }
    return false;
}

// LOCPATH set to a directory while the object lives, then put back.
class Locpath {
public:
    explicit Locpath(const fs::path& dir)
    {
        if (const char* old = std::getenv("LOCPATH"))
            old_ = old;
        setenv("LOCPATH", dir.c_str(), 1);
    }
    ~Locpath()
    {
        if (old_)
            setenv("LOCPATH", old_->c_str(), 1);
        else
            unsetenv("LOCPATH");
    }
    Locpath(const Locpath&) = delete;
    Locpath& operator=(const Locpath&) = delete;

private:
    std::optional<std::string> old_;
};

TEST(TermLocale, ABig5LocaleIsFoundByItsCodesetAndTheRestOfTheCallersStays)
{
    testsupport::TempDir big5, only_zh_tw, wrong, none;
    if (!make_locale(big5.path(), "BIG5", "zh_TW.BIG5") || !make_locale(only_zh_tw.path(), "BIG5", "zh_TW") ||
        !make_locale(wrong.path(), "UTF-8", "zh_TW.BIG5"))
        GTEST_SKIP() << "localedef or the zh_TW locale source is missing (Debian's package locales)";
    const std::vector<std::string> caller{"LANG=C.UTF-8", "LC_ALL=C.UTF-8", "LC_MESSAGES=fr_FR.UTF-8",
                                          "LC_CTYPE=C.UTF-8", "HOME=/nowhere"};
    {
        Locpath at(big5.path());
        EXPECT_EQ(termtool::find_big5_locale(), "zh_TW.BIG5");
        const ChildLocale locale = termtool::child_locale(Encoding::big5, caller);
        EXPECT_EQ(locale.lc_ctype, "zh_TW.BIG5");
        EXPECT_FALSE(locale.no_big5);
        // LC_ALL would override it: gone; the language of messages stays.
        EXPECT_EQ(termtool::with_locale(caller, locale),
                  (std::vector<std::string>{"LANG=C.UTF-8", "LC_MESSAGES=fr_FR.UTF-8", "HOME=/nowhere",
                                            "LC_CTYPE=zh_TW.BIG5"}));
        // A UTF-8 screen: the caller's UTF-8 LC_CTYPE, or C.UTF-8 for a
        // caller in a locale of another codeset.
        EXPECT_EQ(termtool::child_locale(Encoding::utf8, caller).lc_ctype, "");
        EXPECT_EQ(termtool::child_locale(Encoding::utf8, {"LANG=zh_TW.BIG5"}).lc_ctype, "C.UTF-8");
        EXPECT_EQ(termtool::child_locale(Encoding::utf8, {"LC_ALL=C"}).lc_ctype, "C.UTF-8");
        EXPECT_EQ(termtool::child_locale(Encoding::utf8, {}).lc_ctype, "C.UTF-8");
        EXPECT_EQ(termtool::child_locale(Encoding::cp437, caller).lc_ctype, "");
        EXPECT_EQ(termtool::with_locale(caller, termtool::child_locale(Encoding::cp437, caller)), caller);
    }
    {
        // glibc finds a locale zh_TW under the name zh_TW.BIG5 too, as the
        // command's glibc will.
        Locpath at(only_zh_tw.path());
        EXPECT_EQ(termtool::find_big5_locale(), "zh_TW.BIG5");
    }
    {
        // A zh_TW.BIG5 whose codeset is not Big5 is no Big5 locale.
        Locpath at(wrong.path());
        EXPECT_EQ(termtool::find_big5_locale(), "");
    }
    {
        Locpath at(none.path());
        const ChildLocale locale = termtool::child_locale(Encoding::big5, caller);
        EXPECT_EQ(locale.lc_ctype, "");
        EXPECT_TRUE(locale.no_big5);
        EXPECT_EQ(termtool::with_locale(caller, locale), caller);
    }
}

// Typed into bash in the terminal: the second bytes of 許功蓋 are 0x5C, a
// backslash to a program in a UTF-8 locale, which then waits for the rest
// of the line; in the Big5 locale bash reads them as the characters they
// are and writes them back as typed.
TEST(TermLocale, BashReadsBig5TypedIntoItInTheBig5Locale)
{
    testsupport::TempDir locales, work;
    if (!make_locale(locales.path(), "BIG5", "zh_TW.BIG5"))
        GTEST_SKIP() << "localedef or the zh_TW locale source is missing (Debian's package locales)";
    testsupport::DriveC drive;
    testsupport::write_font_set(drive.path());
    const fs::path log = work.path() / "log";
    RunOptions o;
    o.args = {"--", "/bin/bash", "--norc", "--noprofile", "-i"};
    o.env["LOCPATH"] = locales.str();
    o.env["LANG"] = "C.UTF-8";
    o.env["LC_ALL"] = "C.UTF-8";
    o.env["HISTFILE"] = "/dev/null";
    o.env["INPUTRC"] = "/dev/null";
    o.env["BIG5VGA_DRIVE_C"] = drive.str();
    o.input = "echo \xB3\x5C\xA5\x5C\xBB\x5C > " + log.string() + "\r" + "locale charmap >> " + log.string() +
              "\r" + "echo \"$LANG ${LC_ALL-unset}\" >> " + log.string() + "\rexit\r";
    const RunResult r = testsupport::run_program(testsupport::program_path("big5vga-term"), o);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testsupport::read_file(log), "\xB3\x5C\xA5\x5C\xBB\x5C\nBIG5\nC.UTF-8 unset\n");
}

// With no Big5 locale for a Big5 screen, the status line says so from the
// start; with one it shows the command as ever.
TEST(TermLocale, TheStatusLineSaysWhenNoBig5LocaleIsInstalled)
{
    testsupport::TempDir locales, none, work;
    if (!make_locale(locales.path(), "BIG5", "zh_TW.BIG5"))
        GTEST_SKIP() << "localedef or the zh_TW locale source is missing (Debian's package locales)";
    testsupport::DriveC drive;
    testsupport::write_font_set(drive.path());
    const auto status_line = [&](const fs::path& locpath) {
        const std::string snapshot = (work.path() / "screen.png").string();
        RunOptions o;
        o.args = {"--snapshot", snapshot, "--", "/bin/true"};
        o.env["LOCPATH"] = locpath.string();
        o.env["LANG"] = "C.UTF-8";
        o.env["BIG5VGA_DRIVE_C"] = drive.str();
        const RunResult r = testsupport::run_program(testsupport::program_path("big5vga-term"), o);
        EXPECT_EQ(r.status, 0) << r.err;
        std::string why;
        const auto screen = testsupport::screen_from_png(snapshot, &why);
        EXPECT_TRUE(screen) << why;
        std::vector<std::uint8_t> row;
        if (screen)
            row.assign(screen->pixels.begin() + 464 * 640, screen->pixels.end());
        return row;
    };
    const std::vector<std::uint8_t> with = status_line(locales.path());
    const std::vector<std::uint8_t> without = status_line(none.path());
    ASSERT_FALSE(with.empty());
    EXPECT_NE(with, without);
    // The note takes the command's place: more of the line is written.
    const auto ink = [](const std::vector<std::uint8_t>& pixels) {
        return std::count_if(pixels.begin(), pixels.end(), [](std::uint8_t p) { return p != 7; });
    };
    EXPECT_GT(ink(without), ink(with) * 2);
}

} // namespace
