// The engine's template designer: runs the design dialog over a copy of a template and
// writes the copy back when the user accepts a change.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

#include "LVXObject.h"

class TLVXDesigner final : public TLVXObject<ILVXDesigner> {
public:
    void SetMetaData(ILVXMetaData* metaData) override { MetaData = metaData; }
    void SetDataStore(ILVXDataStore* dataStore) override { DataStore = dataStore; }
    void SetParameters(ILVXParameters* parameters) override { Parameters = parameters; }
    // A Qt style of that name, when there is one, dresses the dialog.
    void SetThemeName(const std::string& theme) override { Theme = theme; }
    // how is not used: the dialog has one form. Raises ELVXEngine without a template.
    bool Execute(int how) override;

    // Runs the dialog modally and returns its result; tests replace it to answer the
    // dialog without a screen. Empty: QDialog::exec.
    static inline std::function<int(QDialog&)> RunDialog;

private:
    TLVXPtr<ILVXMetaData> MetaData;
    TLVXPtr<ILVXDataStore> DataStore;
    TLVXPtr<ILVXParameters> Parameters;
    std::string Theme;
};
