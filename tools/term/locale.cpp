#include "tools/term/locale.hpp"

#include <langinfo.h>
#include <locale.h>

#include <cstring>
#include <string_view>

namespace termtool {
namespace {

// The codeset of an installed locale (as newlocale finds it, LOCPATH
// honoured), or "" when there is no such locale.
std::string codeset_of(const std::string& name)
{
    const locale_t locale = newlocale(LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr))
        return "";
    const std::string codeset = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
    return codeset;
}

// The value of variable in env, or "" when it is unset.
std::string value_of(const std::vector<std::string>& env, std::string_view variable)
{
    for (const std::string& entry : env)
        if (entry.size() > variable.size() && entry.compare(0, variable.size(), variable) == 0 &&
            entry[variable.size()] == '=')
            return entry.substr(variable.size() + 1);
    return "";
}

// The name LC_CTYPE takes from env as glibc decides it: LC_ALL, then
// LC_CTYPE, then LANG, the first that is set and not empty; "" for none.
std::string ctype_name(const std::vector<std::string>& env)
{
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (std::string value = value_of(env, variable); !value.empty())
            return value;
    return "";
}

bool is_utf8(const std::string& codeset) { return codeset == "UTF-8"; }

} // namespace

std::string find_big5_locale()
{
    for (const char* name : {"zh_TW.BIG5", "zh_TW.big5", "zh_TW"})
        if (codeset_of(name) == "BIG5")
            return name;
    return "";
}

ChildLocale child_locale(Encoding encoding, const std::vector<std::string>& env)
{
    ChildLocale locale;
    if (encoding == Encoding::big5) {
        locale.lc_ctype = find_big5_locale();
        locale.no_big5 = locale.lc_ctype.empty();
    } else if (encoding == Encoding::utf8) {
        const std::string caller = ctype_name(env);
        if (caller.empty() || !is_utf8(codeset_of(caller)))
            locale.lc_ctype = "C.UTF-8";
    }
    return locale;
}

std::vector<std::string> with_locale(const std::vector<std::string>& env, const ChildLocale& locale)
{
    if (locale.lc_ctype.empty())
        return env;
    std::vector<std::string> out;
    for (const std::string& entry : env)
        if (!entry.starts_with("LC_ALL=") && !entry.starts_with("LC_CTYPE="))
            out.push_back(entry);
    out.push_back("LC_CTYPE=" + locale.lc_ctype);
    return out;
}

} // namespace termtool
