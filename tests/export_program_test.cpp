// big5vga-export run as a user runs it, on tiny font files made here:
// every record against the glyph that FreeType renders from the BDF fonts
// for its character, the counts it prints, the fonts' properties, and the
// ways it fails.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/export_model.hpp"
#include "tests/support/fontfixture.hpp"
#include "tests/support/pngread.hpp"
#include "tests/support/program.hpp"
#include "tests/support/screenmodel.hpp"
#include "tests/support/tempdir.hpp"

namespace {

namespace fs = std::filesystem;
using exporttest::checkcounts;
using exporttest::checkfont;
using exporttest::Counts;
using exporttest::countsof;
using exporttest::expect;
using exporttest::Expected;
using exporttest::FontDir;
using exporttest::FreeTypeFont;
using exporttest::Picture;
using testsupport::font_file;
using testsupport::font_files;
using testsupport::FontFileInfo;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::Tmpfs;

RunResult exportfonts(const std::vector<std::string>& args)
{
    RunOptions o;
    o.args = args;
    return testsupport::run_program(testsupport::program_path("big5vga-export"), o);
}

// The lines of a BDF file that start with key.
std::vector<std::string> lineswith(const std::string& text, const std::string& key)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0)
            out.push_back(line);
    return out;
}

// Random records, every eleventh blank, and the spaces 0x20 and 0xFF
// blank; names in odd cases; files cut short in the middle of a record.
TEST(ExportProgram, EveryRecordIsTheGlyphFreeTypeRendersForItsCharacter)
{
    TempDir in, out;
    FontDir fonts{in.path(), {}};
    const testsupport::RecordBytes random = testsupport::random_record_bytes(16);
    const auto bytes = [&](const FontFileInfo& f, int record, int offset) -> std::uint8_t {
        const bool ascii = std::string(f.name).rfind("ASCFONT", 0) == 0;
        if (record % 11 == 0 || (ascii && (record == 0x20 || record == 0xFF)))
            return 0;
        return random(f, record, offset);
    };
    const std::map<std::string, std::pair<std::string, std::size_t>> layout{
        // proper name: name on disk, length (0: whole)
        {"STDFONT.24", {"stdfont.24", 0}},
        {"SPCFONT.24", {"SpcFont.24", 0}},
        {"SPCFSUPP.24", {"SPCFSUPP.24", 100 * 72 + 31}},
        {"ASCFONT.24", {"ascfont.24", 0x61 * 48 + 5}},
        {"STDFONT.15", {"STDFONT.15", 6000 * 30 + 17}},
        {"SPCFONT.15", {"spcfont.15", 0}},
        {"SPCFSUPP.15", {"Spcfsupp.15", 0}},
        {"ASCFONT.15", {"ASCFONT.15", 256 * 15 + 40}}, // bytes past the last record
    };
    for (const FontFileInfo& f : font_files) {
        std::string content = testsupport::font_file_bytes(f, bytes);
        const auto& [diskname, length] = layout.at(f.name);
        if (length)
            content.resize(length, '\x5A');
        fonts.write(f, diskname, content);
    }
    const std::string prefix = (out.path() / "Old-Disk").string();
    const RunResult r = exportfonts({"--bdf", prefix, in.str()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    for (const int dots : {24, 15}) {
        SCOPED_TRACE(dots);
        const std::string bdf = prefix + "-" + std::to_string(dots) + ".bdf";
        const Expected e = expect(dots, fonts);
        ASSERT_GT(e.blank, 0);
        ASSERT_GT(e.duplicate, 0);
        checkcounts(r.err, bdf, e);
        checkfont(bdf, dots, e);
        FreeTypeFont font(bdf);
        ASSERT_TRUE(font.loaded());
        EXPECT_STREQ(font.face()->family_name, "Old Disk") << "the prefix's name, fit for an XLFD";
        // One glyph a character.
        const std::string text = testsupport::read_file(bdf);
        const std::vector<std::string> encodings = lineswith(text, "ENCODING ");
        EXPECT_EQ(std::set<std::string>(encodings.begin(), encodings.end()).size(), encodings.size());
        EXPECT_EQ(encodings.size(), e.glyphs.size());
        EXPECT_EQ(lineswith(text, "CHARS "), std::vector<std::string>{"CHARS " + std::to_string(e.glyphs.size())});
    }
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
}

// Of the records whose codes stand for one character, the first that is
// not blank wins, single-byte before double-byte (with --double-byte-first
// the other way round), lower Big5 code before higher; the others are
// counted.
TEST(ExportProgram, ACharacterOfSeveralRecordsTakesTheFirstThatIsNotBlank)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, int>> inked; // file and record given ink
        char32_t character;
        const char* winner; // file of the record that should win
        int record;
        int duplicates;
        bool double_byte_first = false;
    };
    // Big5 A2CC (SPCFONT record 0x2CC - 0x1C0 ...) and A451 (STDFONT record
    // 17) both stand for U+5341; Big5 F9F9 (STDFONT's last rows) and byte
    // 0xCD both for U+2550.
    const int a2cc = testsupport::big5record(0xA2, 0xCC)->record;
    const int a451 = testsupport::big5record(0xA4, 0x51)->record;
    const int f9f9 = testsupport::big5record(0xF9, 0xF9)->record;
    const Case cases[] = {
        {"both inked: the lower code", {{"SPCFONT", a2cc}, {"STDFONT", a451}}, 0x5341, "SPCFONT", a2cc, 1},
        {"the lower code blank", {{"STDFONT", a451}}, 0x5341, "STDFONT", a451, 0},
        {"single-byte before double-byte", {{"ASCFONT", 0xCD}, {"STDFONT", f9f9}}, 0x2550, "ASCFONT", 0xCD, 1},
        {"the single-byte record blank", {{"STDFONT", f9f9}}, 0x2550, "STDFONT", f9f9, 0},
        {"double-byte first", {{"ASCFONT", 0xCD}, {"STDFONT", f9f9}}, 0x2550, "STDFONT", f9f9, 1, true},
        {"double-byte first, its record blank", {{"ASCFONT", 0xCD}}, 0x2550, "ASCFONT", 0xCD, 0, true},
        {"double-byte first, Big5 by code still", {{"SPCFONT", a2cc}, {"STDFONT", a451}}, 0x5341, "SPCFONT", a2cc,
         1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir in, out;
        FontDir fonts{in.path(), {}};
        for (const FontFileInfo& f : font_files) {
            const std::string stem = std::string(f.name).substr(0, std::string(f.name).find('.'));
            const auto bytes = [&](const FontFileInfo& file, int record, int offset) -> std::uint8_t {
                for (const auto& [s, r] : c.inked)
                    if (s == stem && r == record)
                        return static_cast<std::uint8_t>(0x81 + record * 3 + offset + (s[1] == 'T' ? 0x40 : 0) +
                                                         file.width);
                return 0;
            };
            fonts.write(f, f.name, testsupport::font_file_bytes(f, bytes));
        }
        const std::string prefix = (out.path() / "dup").string();
        std::vector<std::string> args{"--bdf", prefix, in.str()};
        if (c.double_byte_first)
            args.insert(args.begin(), "--double-byte-first");
        const RunResult r = exportfonts(args);
        ASSERT_EQ(r.status, 0) << r.err;
        for (const int dots : {24, 15}) {
            const std::string bdf = prefix + "-" + std::to_string(dots) + ".bdf";
            const Counts counts = countsof(r.err, bdf);
            EXPECT_EQ(counts.duplicate, c.duplicates) << r.err;
            // The inked records and the three spaces.
            EXPECT_EQ(counts.glyphs, static_cast<int>(c.inked.size()) - c.duplicates + 3) << r.err;
            const FontFileInfo& winner = font_file(std::string(c.winner) + "." + std::to_string(dots));
            FreeTypeFont font(bdf);
            ASSERT_TRUE(font.loaded());
            ASSERT_TRUE(font.usesize(dots == 24 ? 24 : 16));
            const std::optional<Picture> got = font.render(
                c.character, winner.width, winner.height, static_cast<int>(font.face()->size->metrics.ascender >> 6));
            ASSERT_TRUE(got);
            EXPECT_EQ(*got, exporttest::recordpicture(winner, fonts.bytes.at(winner.name), c.record)) << dots;
        }
    }
}

// The header that fonttosfnt, fontconfig and X read: the XLFD name, sizes,
// the properties, the family from the prefix, a comment naming each file
// read, a control character in a path unable to end its comment line.
TEST(ExportProgram, TheFontsNameThemselvesAndTheirSources)
{
    TempDir work;
    const fs::path in = work.path() / "disk\nA";
    fs::create_directories(in);
    for (const FontFileInfo& f : font_files)
        testsupport::write_file(in / f.name, testsupport::font_file_bytes(f, testsupport::sparse_record_bytes(3)));
    // Of names that match but for case, the exact one wins, else the
    // smallest ("SpcFont.15" before "spcfont.15").
    fs::rename(in / "SPCFONT.15", in / "spcfont.15");
    fs::copy_file(in / "spcfont.15", in / "SpcFont.15");
    fs::copy_file(in / "STDFONT.24", in / "stdfont.24");
    const std::string prefix = (work.path() / "eten").string();
    const RunResult r = exportfonts({"--bdf=" + prefix, in.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    struct Set {
        int dots;
        const char* font;
        const char* size;
        const char* bbox;
        int ascent, descent;
    };
    for (const Set& s : {Set{24, "-big5vga-eten-Medium-R-Normal--24-230-75-75-C-", "SIZE 24 75 75",
                             "FONTBOUNDINGBOX 24 24 0 -5", 19, 5},
                         Set{15, "-big5vga-eten-Medium-R-Normal--16-154-75-75-C-", "SIZE 16 75 75",
                             "FONTBOUNDINGBOX 16 15 0 -3", 12, 4}}) {
        SCOPED_TRACE(s.dots);
        const std::string text = testsupport::read_file(prefix + "-" + std::to_string(s.dots) + ".bdf");
        EXPECT_EQ(text.rfind("STARTFONT 2.1\n", 0), 0u);
        const std::vector<std::string> font = lineswith(text, "FONT ");
        ASSERT_EQ(font.size(), 1u);
        EXPECT_TRUE(std::regex_match(font[0], std::regex(std::string("FONT ") + s.font + R"(\d+-ISO10646-1)")))
            << font[0];
        EXPECT_EQ(lineswith(text, "SIZE "), std::vector<std::string>{s.size});
        EXPECT_EQ(lineswith(text, "FONTBOUNDINGBOX "), std::vector<std::string>{s.bbox});
        for (const std::string& property :
             {std::string("FAMILY_NAME \"eten\""), std::string("PIXEL_SIZE ") + (s.dots == 24 ? "24" : "16"),
              std::string("RESOLUTION_X 75"), std::string("RESOLUTION_Y 75"), std::string("SPACING \"C\""),
              std::string("CHARSET_REGISTRY \"ISO10646\""), std::string("CHARSET_ENCODING \"1\""),
              "FONT_ASCENT " + std::to_string(s.ascent), "FONT_DESCENT " + std::to_string(s.descent),
              std::string("DEFAULT_CHAR 32")})
            EXPECT_EQ(lineswith(text, property).size(), 1u) << property;
        for (const char* key : {"POINT_SIZE ", "AVERAGE_WIDTH "})
            EXPECT_EQ(lineswith(text, key).size(), 1u) << key;
        const std::vector<std::string> comments = lineswith(text, "COMMENT ");
        const std::string dirshown = work.str() + "/disk\\x0AA/";
        for (const char* stem : {"STDFONT.", "SPCFONT.", "SPCFSUPP.", "ASCFONT."}) {
            const std::string name = (s.dots == 15 && std::string(stem) == "SPCFONT." ? "SpcFont." : stem) +
                                     std::to_string(s.dots);
            EXPECT_NE(std::find(comments.begin(), comments.end(), "COMMENT " + dirshown + name), comments.end())
                << name << " in\n" << text.substr(0, 400);
        }
        FreeTypeFont ft(prefix + "-" + std::to_string(s.dots) + ".bdf");
        ASSERT_TRUE(ft.loaded());
        EXPECT_STREQ(ft.face()->family_name, "eten");
        ASSERT_EQ(ft.face()->num_fixed_sizes, 1);
        EXPECT_EQ(ft.face()->available_sizes[0].height, s.dots == 24 ? 24 : 16);
    }
}

// With --dots only that set's files are needed, read and written; with
// --quiet nothing is said.
TEST(ExportProgram, DotsPicksOneSet)
{
    for (const int dots : {24, 15}) {
        TempDir in, out;
        for (const FontFileInfo& f : font_files)
            if (f.dots == dots)
                testsupport::write_file(in.path() / f.name,
                                        testsupport::font_file_bytes(f, testsupport::random_record_bytes(5)));
        const RunResult r = exportfonts({"--dots", std::to_string(dots), "--bdf", out.str() + "/f", in.str()});
        ASSERT_EQ(r.status, 0) << r.err;
        std::set<std::string> written;
        for (const auto& entry : fs::directory_iterator(out.path()))
            written.insert(entry.path().filename().string());
        EXPECT_EQ(written, std::set<std::string>{"f-" + std::to_string(dots) + ".bdf"});
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        fs::remove(out.path() / ("f-" + std::to_string(dots) + ".bdf"));
        const RunResult quiet =
            exportfonts({"--quiet", "--dots=" + std::to_string(dots), "--bdf", out.str() + "/f", in.str()});
        EXPECT_EQ(quiet.status, 0) << quiet.err;
        EXPECT_EQ(quiet.err, "");
        EXPECT_TRUE(fs::exists(out.path() / ("f-" + std::to_string(dots) + ".bdf")));
    }
}

// One line on standard error and the status; nothing written on failure.
TEST(ExportProgram, FailuresSayWhatInOneLine)
{
    TempDir work;
    const fs::path good = work.path() / "good";
    for (const FontFileInfo& f : font_files)
        testsupport::write_file(good / f.name, "");
    const fs::path missing = work.path() / "missing";
    for (const FontFileInfo& f : font_files)
        if (std::string(f.name) != "ASCFONT.15")
            testsupport::write_file(missing / f.name, "");
    const fs::path fifo = work.path() / "fifo";
    for (const FontFileInfo& f : font_files)
        if (std::string(f.name) != "SPCFONT.24")
            testsupport::write_file(fifo / f.name, "");
    ASSERT_EQ(mkfifo((fifo / "SPCFONT.24").c_str(), 0600), 0);
    const fs::path directory = work.path() / "directory";
    for (const FontFileInfo& f : font_files)
        if (std::string(f.name) != "STDFONT.15")
            testsupport::write_file(directory / f.name, "");
    fs::create_directories(directory / "stdfont.15");
    const fs::path out = work.path() / "out";
    fs::create_directories(out);
    const std::string prefix = (out / "x").string();

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says; // in the one line
    };
    const Case cases[] = {
        {{"--bdf", prefix, missing.string()}, 1, "ASCFONT.15"},
        {{"--bdf", prefix, fifo.string()}, 1, "SPCFONT.24: not a regular file"},
        {{"--bdf", prefix, directory.string()}, 1, "stdfont.15"},
        {{"--bdf", prefix, (work.path() / "nowhere").string()}, 1, "nowhere"},
        {{"--bdf", (work.path() / "nodir" / "x").string(), good.string()}, 1, "nodir"},
        {{"--sheet", (work.path() / "nodir" / "s.png").string(), good.string()}, 1, "nodir"},
        {{"--bdf", prefix, "--sheet", (work.path() / "nodir" / "s.png").string(), good.string()}, 1, "nodir"},
        {{"--bdf", prefix, ""}, 2, "DIR"},
        {{"--bdf", prefix, good.string(), good.string()}, 2, "DIR"},
        {{"--otb", (work.path() / "nodir" / "f.otb").string(), good.string()}, 1, "nodir"},
        {{"--otb", prefix + ".otb", missing.string()}, 1, "ASCFONT.15"},
        {{"--otb", ""}, 2, "--otb"},
        {{good.string()}, 2, "--bdf"},
        {{"--dots", "16", "--bdf", prefix, good.string()}, 2, "--dots"},
        {{"--dots", "--bdf", prefix, good.string()}, 2, "--dots"},
        {{"--bdf", prefix, "--frobnicate", good.string()}, 2, "--frobnicate"},
        {{"--bdf", prefix, good.string(), "--sheet"}, 2, "--sheet"},
        {{"--bdf=", good.string()}, 2, "--bdf"},
    };
    for (const Case& c : cases) {
        std::string all;
        for (const std::string& a : c.args)
            all += a + " ";
        SCOPED_TRACE(all);
        const RunResult r = exportfonts(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind("big5vga-export: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_TRUE(fs::is_empty(out)) << "a failed run wrote something";
    }

    // Help and version on standard output; "--" lets a DIR start with '-'.
    for (const char* option : {"--help", "-h", "--version"}) {
        const RunResult r = exportfonts({option});
        EXPECT_EQ(r.status, 0) << option;
        EXPECT_NE(r.out.find("big5vga-export"), std::string::npos) << option;
        EXPECT_EQ(r.err, "") << option;
    }
    fs::rename(good, work.path() / "-dir");
    RunOptions o;
    o.args = {"--bdf", prefix, "--", "-dir"};
    o.cwd = work.str();
    const RunResult r = testsupport::run_program(testsupport::program_path("big5vga-export"), o);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(prefix + "-24.bdf"));
}

// Without DIR the fonts are drive C:'s et3 folder, as big5vga-type finds
// it: BIG5VGA_DRIVE_C, else a current directory holding et3 (any case);
// where there is none, one line names the DOS path and the host path tried.
TEST(ExportProgram, WithoutDirTheFontsAreDriveCsEt3Folder)
{
    TempDir drive, here, elsewhere, out;
    for (const FontFileInfo& f : font_files) {
        const std::string content = testsupport::font_file_bytes(f, testsupport::sparse_record_bytes(4));
        testsupport::write_file(drive.path() / "ET3" / f.name, content);
        testsupport::write_file(here.path() / "et3" / f.name, content);
    }
    struct Case {
        const char* what;
        std::optional<std::string> variable;
        std::string cwd;
        int status;
        std::string says;
    };
    const Case cases[] = {
        {"the variable", drive.str(), elsewhere.str(), 0, ""},
        {"the current directory", std::nullopt, here.str(), 0, ""},
        {"the variable before the current directory", elsewhere.str(), here.str(), 1,
         "big5vga-export: cannot read c:\\et3 is " + elsewhere.str() +
             "/et3 (drive C: is BIG5VGA_DRIVE_C): No such file or directory\n"},
        {"neither", std::nullopt, elsewhere.str(), 1,
         "big5vga-export: cannot read c:\\et3 is " + elsewhere.str() +
             "/et3 (drive C: is the current directory; set BIG5VGA_DRIVE_C): No such file or directory\n"},
    };
    // A copy of the program with no fonts beside it, as the build tree has
    // them, nor installed above it.
    TempDir alone;
    const fs::path program = alone.path() / "big5vga-export";
    std::error_code linked;
    fs::create_hard_link(testsupport::program_path("big5vga-export"), program, linked);
    if (linked)
        fs::copy_file(testsupport::program_path("big5vga-export"), program);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunOptions o;
        o.args = {"--quiet", "--bdf", out.str() + "/f"};
        o.env["BIG5VGA_DRIVE_C"] = c.variable;
        o.cwd = c.cwd;
        const RunResult r = testsupport::run_program(program.string(), o);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.says);
        EXPECT_EQ(fs::exists(out.path() / "f-24.bdf"), c.status == 0);
        fs::remove(out.path() / "f-24.bdf");
        fs::remove(out.path() / "f-15.bdf");
    }
}

// Whether an sfnt font's checksums hold: each table's record against its
// bytes (head's counted with its checkSumAdjustment as 0), and the whole
// file summing to 0xB1B0AFBA. "" when they do, else what is wrong.
std::string sfntchecksums(const std::string& font)
{
    auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k)
            v = v << 8 | (at + k < font.size() ? static_cast<unsigned char>(font[at + k]) : 0u);
        return v;
    };
    auto sum = [&](std::size_t at, std::size_t length) {
        std::uint32_t total = 0;
        for (std::size_t i = 0; i < length; i += 4)
            total += i + 4 <= length ? u32(at + i) : u32(at + i) & (0xFFFFFFFFu << 8 * (4 - (length - i)));
        return total;
    };
    const std::size_t tables = u32(4) >> 16;
    for (std::size_t i = 0; i < tables; ++i) {
        const std::size_t record = 12 + 16 * i;
        const std::string tag = font.substr(record, 4);
        std::uint32_t actual = sum(u32(record + 8), u32(record + 12));
        if (tag == "head")
            actual -= u32(u32(record + 8) + 8);
        if (actual != u32(record + 4))
            return "the checksum of " + tag;
    }
    return sum(0, font.size()) == 0xB1B0AFBAu ? "" : "the whole font's checksum";
}

// --otb: one font of the sets asked for, named from the OTB's name, every
// glyph from the files bit for bit (advances: the round trip test), its
// checksums right after the advances were mended.
// Without fonttosfnt, or when it fails or writes no font, one line says so
// and the place of the OTB is left as it was.
TEST(ExportProgram, OtbHoldsTheSetsAndAFailedFonttosfntLeavesItsPlaceAsItWas)
{
    TempDir in, out, bin;
    FontDir fonts{in.path(), {}};
    for (const FontFileInfo& f : font_files)
        fonts.write(f, f.name, testsupport::font_file_bytes(f, testsupport::random_record_bytes(21)));
    const std::string otb = (out.path() / "Old Disk $(x).otb").string();
    const RunResult r = exportfonts({"--dots", "15", "--otb", otb, in.str()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // The name holds a space and a $: the note shows it in shell quotes.
    EXPECT_EQ(r.err.rfind("'" + otb + "': ", 0), 0u) << r.err;
    {
        FreeTypeFont font(otb);
        ASSERT_TRUE(font.loaded());
        EXPECT_STREQ(font.face()->family_name, "Old Disk $(x)");
        ASSERT_EQ(font.face()->num_fixed_sizes, 1);
        EXPECT_EQ(font.face()->available_sizes[0].y_ppem, 16 * 64);
    }
    EXPECT_EQ(sfntchecksums(testsupport::read_file(otb)), "");
    // An OTB holds no character beyond U+FFFF: those are left out.
    Expected e = expect(15, fonts);
    std::erase_if(e.glyphs, [&](const auto& glyph) {
        if (glyph.first <= 0xFFFF)
            return false;
        e.absent.insert(glyph.first);
        return true;
    });
    ASSERT_FALSE(e.absent.empty());
    const std::string bdf = (out.path() / "b").string();
    ASSERT_EQ(exportfonts({"--quiet", "--dots", "15", "--bdf", bdf, in.str()}).status, 0);
    FreeTypeFont reference(bdf + "-15.bdf");
    ASSERT_TRUE(reference.loaded() && reference.usesize(16));
    checkfont(otb, 15, e, 5, static_cast<int>(reference.face()->size->metrics.ascender >> 6));

    const fs::path failing = bin.path() / "failing", garbage = bin.path() / "garbage", none = bin.path() / "none";
    fs::create_directories(none);
    testsupport::write_file(failing / "fonttosfnt",
                            "#!/bin/sh\necho \"Couldn't open face\" >&2\necho more >&2\nexit 3\n");
    testsupport::write_file(garbage / "fonttosfnt",
                            "#!/bin/sh\nwhile [ \"$1\" != -o ]; do shift; done\necho not a font > \"$2\"\n");
    for (const fs::path& script : {failing / "fonttosfnt", garbage / "fonttosfnt"})
        fs::permissions(script, fs::perms::owner_all);
    struct Case {
        fs::path path;
        std::string says;
    };
    const Case cases[] = {
        {none, "big5vga-export: --otb needs fonttosfnt, which is not on PATH: install Debian's package xfonts-utils\n"},
        {failing, "big5vga-export: cannot make the OTB font '" + otb +
                      "': fonttosfnt failed with status 3: Couldn't open face\n"},
        {garbage, "big5vga-export: cannot make the OTB font '" + otb + "'" +
                      ": fonttosfnt wrote no OpenType font with the metrics this tool reads\n"},
    };
    testsupport::write_file(otb, "the font before");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.filename().string());
        RunOptions o;
        o.args = {"--otb", otb, "--bdf", bdf, in.str()};
        o.env["PATH"] = c.path.string() + ":/usr/bin:/bin";
        if (c.path == none)
            o.env["PATH"] = none.string();
        const RunResult failed = testsupport::run_program(testsupport::program_path("big5vga-export"), o);
        EXPECT_EQ(failed.status, 1);
        EXPECT_EQ(failed.err, c.says);
        EXPECT_EQ(testsupport::read_file(otb), "the font before");
        EXPECT_FALSE(fs::exists(bdf + "-24.bdf")) << "nothing is written when the OTB cannot be made";
    }
}

// The preview: a PNG of the sets read, with the count of the records shown
// and of those blank; blank cells pink, on the side of the set they are
// in, and a set not read left out rather than shown blank.
TEST(ExportProgram, SheetShowsEveryRecordWithTheBlankOnesMarked)
{
    TempDir in, out;
    const auto bytes = [](const FontFileInfo& f, int record, int offset) -> std::uint8_t {
        return record % 3 == 0 ? 0 : testsupport::sparse_record_bytes(9)(f, record, offset);
    };
    std::map<int, std::pair<int, int>> counts; // by set: records, blank
    for (const FontFileInfo& f : font_files) {
        const std::string content = testsupport::font_file_bytes(f, bytes);
        testsupport::write_file(in.path() / f.name, content);
        for (int r = 0; r < f.records; ++r) {
            ++counts[f.dots].first;
            counts[f.dots].second += exporttest::blank(exporttest::recordpicture(f, content, r));
        }
    }
    // Pink pixels well inside the left (24-dot) and the right (15-dot) part.
    const auto pink = [](const testsupport::PngImage& png) {
        std::pair<int, int> n{0, 0};
        for (int y = 0; y < png.height; ++y)
            for (int x = 0; x < png.width; ++x)
                if (png.rgb[static_cast<std::size_t>(y * png.width + x)] ==
                    std::array<std::uint8_t, 3>{255, 200, 210}) {
                    n.first += x < png.width / 2;
                    n.second += x > png.width * 2 / 3;
                }
        return n;
    };
    const struct {
        std::vector<std::string> dots;
        int records, blank;
        bool left, right;
    } cases[] = {
        {{}, counts[24].first + counts[15].first, counts[24].second + counts[15].second, true, true},
        {{"--dots", "24"}, counts[24].first, counts[24].second, true, false},
        {{"--dots", "15"}, counts[15].first, counts[15].second, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dots.empty() ? "both" : c.dots[1]);
        const std::string sheet = (out.path() / "sheet.png").string();
        std::vector<std::string> args = c.dots;
        args.insert(args.end(), {"--sheet", sheet, in.str()});
        const RunResult r = exportfonts(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, sheet + ": " + std::to_string(c.records) + " records, " + std::to_string(c.blank) +
                             " of them blank\n");
        const std::optional<testsupport::PngImage> png = testsupport::read_png(sheet);
        ASSERT_TRUE(png);
        EXPECT_GT(png->width, 32 * 24 + 32 * 16);
        EXPECT_GT(png->height, (14123 / 32) * 16);
        const auto [left, right] = pink(*png);
        EXPECT_EQ(left > 0, c.left) << left;
        EXPECT_EQ(right > 0, c.right) << right;
    }
}

} // namespace

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool under_asan = true;
#else
constexpr bool under_asan = false;
#endif

// Outputs that fail late (the sheet after both fonts were written) leave
// every path as it was, earlier files of those names included; outputs
// that name one file are refused before anything is written.
TEST(ExportProgram, AFailedRunLeavesEveryPathAsItFoundIt)
{
    TempDir work;
    const fs::path fonts = work.path() / "fonts";
    testsupport::write_font_set(fonts);
    const fs::path out = work.path() / "out";
    fs::create_directories(out);
    testsupport::write_file(out / "x-24.bdf", "an earlier font");
    chmod((out / "x-24.bdf").c_str(), 0600);
    mkfifo((out / "fifo.png").c_str(), 0644);
    const Tmpfs full(work.path() / "full", "size=8k");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* says;
        bool needs_tmpfs = false;
    } cases[] = {
        {"a sheet to a FIFO nobody reads", {"--sheet", (out / "fifo.png").string()},
         "a FIFO that no process is reading"},
        {"a sheet on a full disk", {"--sheet", (work.path() / "full" / "s.png").string()}, "No space left on device",
         true},
        {"a sheet that is one of the fonts", {"--sheet", (out / "x-15.bdf").string()}, "are one file"},
        {"a sheet that is a font through a link", {"--sheet", (out / "link").string()}, "are one file"},
    };
    fs::create_symlink("x-24.bdf", out / "link");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_tmpfs && !full.mounted())
            continue;
        const auto before = testsupport::tree(work.path());
        std::vector<std::string> args = {"--bdf", (out / "x").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back((fonts / "et3").string());
        const RunResult r = exportfonts(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(testsupport::tree(work.path()), before);
    }
}

// However little memory there is, the run ends by its own exit: written,
// or one line ("out of memory") and status 1 (127 when not even the
// program could be loaded), never an abort; and a failed run leaves
// nothing.
TEST(ExportProgram, TooLittleMemoryIsAFailureNotAnAbort)
{
    if (under_asan)
        GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
    TempDir work;
    const fs::path fonts = work.path() / "fonts";
    testsupport::write_font_set(fonts);
    const fs::path out = work.path() / "out";
    fs::create_directories(out);
    bool ran_out = false;
    for (unsigned long megabytes = 8; megabytes <= 32; megabytes += 2) {
        SCOPED_TRACE(std::to_string(megabytes) + " MB");
        RunOptions o;
        o.args = {"--bdf", (out / "x").string(), "--sheet", (out / "s.png").string(), (fonts / "et3").string()};
        o.memory_limit = megabytes << 20;
        const RunResult r = testsupport::run_program(testsupport::program_path("big5vga-export"), o);
        EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 127) << r.status << " " << r.err;
        if (r.status == 1) {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            ran_out = ran_out || r.err == "big5vga-export: out of memory\n";
            EXPECT_TRUE(fs::is_empty(out));
        }
        for (const auto& entry : fs::directory_iterator(out))
            fs::remove(entry.path());
    }
    EXPECT_TRUE(ran_out) << "no limit tried was tight enough to matter";
}

} // namespace
