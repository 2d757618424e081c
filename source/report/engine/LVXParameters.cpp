/*
 * Keeps the named values as name/value pairs in the order they were first set. Each lookup is a
 * linear search that compares names through SameName, ignoring case.
 */
#include "LVXParameters.h"

#include <QString>

namespace {

// Compares as QStrings, so case is ignored for non-ASCII letters as well as ASCII ones.
bool SameName(const std::string& a, const std::string& b)
{
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

void TLVXParameters::SetValue(const std::string& name, const std::string& value)
{
    // Keeps each name once: the spelling first set stays stored, and only its value is replaced.
    for (auto& entry : Values)
        if (SameName(entry.first, name)) {
            entry.second = value;
            return;
        }
    Values.emplace_back(name, value);
}

std::string TLVXParameters::Value(const std::string& name) const
{
    for (const auto& entry : Values)
        if (SameName(entry.first, name))
            return entry.second;
    return {};
}

int TLVXParameters::Count() const
{
    return static_cast<int>(Values.size());
}

bool TLVXParameters::Contains(const std::string& name) const
{
    for (const auto& entry : Values)
        if (SameName(entry.first, name))
            return true;
    return false;
}
