// The report template handed across the engine's boundary: the XML text and its model.
#pragma once

#include "LVXObject.h"
#include "LVXTemplate.h"

#include <cstdint>

// The largest template file read: far beyond any real report's description.
inline constexpr std::uint64_t LVXMaxTemplateBytes = std::uint64_t{16} << 20;

class TLVXMetaData final : public TLVXObject<ILVXMetaData> {
public:
    // The flag tells a template the program supplies from one the preview makes empty;
    // it changes nothing in loading.
    explicit TLVXMetaData(bool /*programTemplate*/ = false) {}

    // Only a regular file of at most LVXMaxTemplateBytes is read.
    void LoadFromFile(const std::string& fileName) override;
    void LoadFromText(const std::string& text) override;
    std::string SaveToText() const override;
    bool IsEmpty() const override;

    TLVXTemplate& Template() { return Model; }
    const TLVXTemplate& Template() const { return Model; }

private:
    TLVXTemplate Model;
};
