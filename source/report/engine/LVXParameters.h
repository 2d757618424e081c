// Named values a template reads with param("name").
#pragma once

#include <utility>
#include <vector>

#include "LVXObject.h"

class TLVXParameters final : public TLVXObject<ILVXParameters> {
public:
    // Names are matched regardless of case; setting an existing name replaces its value.
    void SetValue(const std::string& name, const std::string& value) override;
    std::string Value(const std::string& name) const override;  // empty when unknown
    int Count() const override;
    bool Contains(const std::string& name) const;

private:
    std::vector<std::pair<std::string, std::string>> Values;
};
