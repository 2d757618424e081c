// The report template handed across the engine's boundary: the XML text and its model.
#pragma once

#include "LVXObject.h"
#include "LVXTemplate.h"

class TLVXMetaData final : public TLVXObject<ILVXMetaData> {
public:
    // The flag marks a template supplied by the program (loaded from its file) rather
    // than one made empty by the preview; it changes nothing in loading.
    explicit TLVXMetaData(bool programTemplate = false) : ProgramTemplate(programTemplate) {}

    void LoadFromFile(const std::string& fileName) override;
    void LoadFromText(const std::string& text) override;
    std::string SaveToText() const override;
    bool IsEmpty() const override;

    TLVXTemplate& Template() { return Model; }
    const TLVXTemplate& Template() const { return Model; }
    bool IsProgramTemplate() const { return ProgramTemplate; }
    QString FileName() const { return File; }

private:
    TLVXTemplate Model;
    QString File;
    bool ProgramTemplate;
};
