// The text that tells an exporter what to write: "provider=NAME; key=value; ...".
#pragma once

#include <string>
#include <utility>
#include <vector>

class TLVXProviderDescription {
public:
    // Pairs are separated by ';' and split at the first '='; blanks around names and
    // values are dropped and names are compared regardless of case. A value in double
    // quotes is taken as it stands, ';' included, with "" for a quote inside. A pair
    // without '=' or an unclosed quote raises ELVXEngine.
    explicit TLVXProviderDescription(const std::string& text);

    bool Empty() const { return Pairs.empty(); }
    bool Has(const std::string& name) const;
    // The value of a name, or the fallback when it is absent.
    std::string Value(const std::string& name, const std::string& fallback = {}) const;
    std::string Provider() const { return Value("provider"); }

private:
    std::vector<std::pair<std::string, std::string>> Pairs;
};
