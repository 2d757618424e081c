// A value written into an exporter's description ("provider=NAME; key=value; ..."): a
// value with a ';', a quote or blanks at its ends is put in double quotes, with a quote
// inside doubled, so that any path can be handed over.
#pragma once

#include <string>

inline std::string LVXDescriptionValue(const std::string& value)
{
    const bool plain =
        value.find_first_of(";\"") == std::string::npos &&
        (value.empty() || (value.front() != ' ' && value.front() != '\t' &&
                           value.back() != ' ' && value.back() != '\t'));
    if (plain)
        return value;
    std::string quoted = "\"";
    for (char c : value) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}
