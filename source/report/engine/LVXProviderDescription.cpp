#include "LVXProviderDescription.h"

#include <algorithm>
#include <cctype>

#include "LVXInterface.h"

namespace {

std::string Trimmed(const std::string& text)
{
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    auto first = std::find_if_not(text.begin(), text.end(), blank);
    auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    return first < last ? std::string(first, last) : std::string();
}

bool SameName(const std::string& a, const std::string& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

}  // namespace

TLVXProviderDescription::TLVXProviderDescription(const std::string& text)
{
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string pair = Trimmed(text.substr(start, end - start));
        start = end + 1;
        if (pair.empty())
            continue;
        const std::size_t equals = pair.find('=');
        if (equals == std::string::npos)
            throw ELVXEngine("导出描述中的 \"" + pair + "\" 不是 名称=值 的形式");
        Pairs.emplace_back(Trimmed(pair.substr(0, equals)), Trimmed(pair.substr(equals + 1)));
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
