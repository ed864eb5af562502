#include "tools/mkfont/options.hpp"

namespace mkfont {

std::string usage()
{
    return std::string("usage: big5vga-mkfont [--cjk FONT] [--single FONT] [--sheet PNG] OUTDIR\n"
                       "\n"
                       "Writes the eight font files STDFONT.24, SPCFONT.24, SPCFSUPP.24, ASCFONT.24,\n"
                       "STDFONT.15, SPCFONT.15, SPCFSUPP.15 and ASCFONT.15 into the directory OUTDIR,\n"
                       "drawn from installed fonts, and says on standard error how many records of\n"
                       "each got a glyph.\n"
                       "\n"
                       "  --cjk FONT     double-byte glyphs (default: \"") +
           default_cjk_font + "\")\n" +
           "  --single FONT  single-byte glyphs, code page 437 (default: \"" + default_single_font + "\")\n" +
           "  --sheet PNG    also write a preview sheet of every glyph, by code\n"
           "  --help         show this text\n"
           "\n"
           "FONT is a font file or a fontconfig pattern; \":N\" at its end picks face N\n"
           "of a collection (\"/usr/share/fonts/truetype/arphic/uming.ttc:2\").\n";
}

std::optional<Options> parseoptions(const std::vector<std::string>& args, std::string* error)
{
    Options o;
    std::vector<std::string> operands;
    bool onlyoperands = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (onlyoperands || a.size() < 2 || a[0] != '-') {
            operands.push_back(a);
            continue;
        }
        if (a == "--") {
            onlyoperands = true;
            continue;
        }
        if (a == "--help" || a == "-h") {
            o.help = true;
            continue;
        }
        const std::size_t equals = a.find('=');
        const std::string name = a.substr(0, equals);
        std::string* target = name == "--cjk" ? &o.cjk : name == "--single" ? &o.single : name == "--sheet" ? &o.sheet : nullptr;
        if (!target) {
            *error = "unknown option " + name;
            return std::nullopt;
        }
        if (equals != std::string::npos) {
            *target = a.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            *target = args[++i];
        } else {
            *error = name + " needs a value";
            return std::nullopt;
        }
        if (target->empty()) {
            *error = name + " needs a value";
            return std::nullopt;
        }
    }
    if (o.help)
        return o;
    if (operands.size() != 1) {
        *error = operands.empty() ? "no OUTDIR given" : "more than one OUTDIR given";
        return std::nullopt;
    }
    o.outdir = operands[0];
    return o;
}

} // namespace mkfont
