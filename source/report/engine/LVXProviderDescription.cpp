/*
 * Parses "name=value" pairs separated by ';' into an ordered list and looks names up regardless of
 * case. The constructor scans left to right: it takes a name up to the next ';' or '=', then
 * either a quoted value (where a doubled quote stands for one quote) or plain text up to the next
 * ';', trimming blanks. Malformed pairs throw ELVXEngine. Lookups return the first matching pair,
 * so a repeated name keeps its first value.
 */
#include "LVXProviderDescription.h"

#include <algorithm>
#include <cctype>

#include "LVXInterface.h"

namespace {

std::string Trimmed(const std::string& text)
{
    // Leading and trailing whitespace is stripped; an all-blank string gives an empty result.
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    auto first = std::find_if_not(text.begin(), text.end(), blank);
    auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    return first < last ? std::string(first, last) : std::string();
}

bool SameName(const std::string& a, const std::string& b)
{
    // Names match when they have equal lengths and every byte is equal after tolower.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

}  // namespace

TLVXProviderDescription::TLVXProviderDescription(const std::string& text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        // The name, up to '=' (or the end of a pair without one).
        const std::size_t end = text.find_first_of(";=", at);
        const std::string name = Trimmed(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        // An empty segment, as in "a=1;;b=2" or after a trailing ';', is skipped. Only a non-blank
        // name without '=' is an error.
        if (end == std::string::npos || text[end] == ';') {
            if (!name.empty())
                throw ELVXEngine("导出描述中的 \"" + name + "\" 不是 名称=值 的形式");
            at = end == std::string::npos ? text.size() : end + 1;
            continue;
        }
        at = end + 1;
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
        std::string value;
        // Blanks before the opening quote have already been skipped, so a value like ` "x"` still
        // counts as quoted.
        if (at < text.size() && text[at] == '"') {
            // A quoted value runs to the next lone quote; a doubled quote is one quote.
            bool closed = false;
            for (++at; at < text.size(); ++at) {
                if (text[at] != '"') {
                    value += text[at];
                } else if (at + 1 < text.size() && text[at + 1] == '"') {
                    value += '"';
                    ++at;
                } else {
                    closed = true;
                    ++at;
                    break;
                }
            }
            if (!closed)
                throw ELVXEngine("导出描述中 " + name + " 的值缺少结尾的引号");
            // After the closing quote only blanks may come before the next ';', so `"x" y` is
            // rejected.
            const std::size_t next = text.find(';', at);
            if (!Trimmed(text.substr(at, next == std::string::npos ? std::string::npos : next - at)).empty())
                throw ELVXEngine("导出描述中 " + name + " 的值在引号之后还有多余的文字");
            at = next == std::string::npos ? text.size() : next + 1;
        } else {
            const std::size_t next = text.find(';', at);
            // An unquoted value stops at the first ';' and is trimmed; it may itself contain '='.
            value = Trimmed(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
            at = next == std::string::npos ? text.size() : next + 1;
        }
        // Duplicate names are kept, in the order they appear.
        Pairs.emplace_back(name, value);
    }
}

bool TLVXProviderDescription::Has(const std::string& name) const
{
    return std::any_of(Pairs.begin(), Pairs.end(),
                       [&](const auto& pair) { return SameName(pair.first, name); });
}

std::string TLVXProviderDescription::Value(const std::string& name,
                                           const std::string& fallback) const
{
    for (const auto& [key, value] : Pairs)
        if (SameName(key, name))
            return value;
    return fallback;
}
