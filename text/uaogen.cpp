// Writes the Big5-UAO tables as C++ from the mapping files in text/uao/,
// at build time:
//
//   big5vga_uaogen B2U U2B OUT.cpp
//
// B2U holds "0xCODE 0xCHAR" lines, Big5 code to code point; U2B holds
// "0xCHAR 0xCODE" lines, code point to Big5 code; '#' lines are comments.
// OUT gets the decoding table, one code point for every position of the
// lead 0x81-0xFE by trail 0x40-0x7E, 0xA1-0xFE grid (0 where a code has
// none), and the encoding pairs sorted by code point, without those whose
// code is below 0x8000 (two ASCII bytes, which are no double-byte form).
// Any line that is not one mapping stops the build with its place.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int trails = 157;
constexpr int leads = 0xFE - 0x81 + 1;

int trail_position(unsigned trail)
{
    if (trail >= 0x40 && trail <= 0x7E)
        return static_cast<int>(trail - 0x40);
    if (trail >= 0xA1 && trail <= 0xFE)
        return static_cast<int>(trail - 0xA1 + 63);
    return -1;
}

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "big5vga_uaogen: %s\n", what.c_str());
    std::exit(1);
}

// Every mapping of a file, in its order.
std::vector<std::pair<unsigned, unsigned>> read_pairs(const char* path)
{
    std::ifstream in(path);
    if (!in)
        fail(std::string("cannot read ") + path);
    std::vector<std::pair<unsigned, unsigned>> pairs;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#')
            continue;
        unsigned from = 0, to = 0;
        char rest = 0;
        if (std::sscanf(line.c_str(), "0x%x 0x%x %c", &from, &to, &rest) != 2 || from > 0xFFFF || to > 0xFFFF)
            fail(std::string(path) + ":" + std::to_string(number) + ": not one mapping");
        pairs.emplace_back(from, to);
    }
    return pairs;
}

// One table of the output, declared extern so that its definition is seen
// from the file that reads it.
void write_array(std::ostream& out, const char* type, const char* name, const std::vector<unsigned>& values)
{
    out << "extern const " << type << " " << name << "[" << values.size() << "];\n";
    out << "const " << type << " " << name << "[" << values.size() << "] = {";
    for (std::size_t i = 0; i < values.size(); ++i)
        out << (i % 12 == 0 ? "\n" : " ") << "0x" << std::hex << values[i] << std::dec << ",";
    out << "\n};\n\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        fail("usage: big5vga_uaogen B2U U2B OUT.cpp");
    std::vector<unsigned> decode(static_cast<std::size_t>(leads * trails), 0);
    for (const auto& [code, character] : read_pairs(argv[1])) {
        const unsigned lead = code >> 8;
        const int position = trail_position(code & 0xFF);
        if (lead < 0x81 || lead > 0xFE || position < 0 || character == 0)
            fail("no Big5 double-byte code: " + std::to_string(code));
        decode[static_cast<std::size_t>((lead - 0x81) * trails + position)] = character;
    }
    std::map<unsigned, unsigned> encode;
    for (const auto& [character, code] : read_pairs(argv[2]))
        if (code >= 0x8000 && !encode.emplace(character, code).second)
            fail("two codes for one character: " + std::to_string(character));

    std::vector<unsigned> characters, codes;
    for (const auto& [character, code] : encode) {
        characters.push_back(character);
        codes.push_back(code);
    }
    std::ostringstream out;
    out << "// Made by big5vga_uaogen from text/uao/: do not edit.\n#include <cstdint>\n\n";
    out << "namespace platform::uaotables {\n\n";
    write_array(out, "char16_t", "decode", decode);
    out << "extern const std::uint16_t encode_count;\n";
    out << "const std::uint16_t encode_count = " << encode.size() << ";\n\n";
    write_array(out, "char16_t", "encode_characters", characters);
    write_array(out, "std::uint16_t", "encode_codes", codes);
    out << "} // namespace platform::uaotables\n";

    std::ofstream file(argv[3], std::ios::binary | std::ios::trunc);
    file << out.str();
    file.close();
    if (!file)
        fail(std::string("cannot write ") + argv[3]);
    return 0;
}
