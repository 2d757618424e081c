// The exporter handed to the program: writes the laid-out pages through the writer the
// provider description names, or the one the user picks when it names none.
#pragma once

#include "LVXObject.h"

class TLVXExporter final : public TLVXObject<ILVXExporter> {
public:
    void SetProgressHandler(ILVXProgressHandler* handler) override { Progress = handler; }
    // The writers need only the laid-out pages.
    void SetMetaData(ILVXMetaData* /*metaData*/) override {}
    void SetDataStore(ILVXDataStore* /*dataStore*/) override {}
    void SetParameters(ILVXParameters* /*parameters*/) override {}
    void SetPageContainer(ILVXPageContainer* pages) override { Pages = pages; }
    // "provider=excelwriter|imagewriter|pdfwriter; …"; empty asks the user (0 when
    // cancelled). Every failure raises ELVXEngine.
    int Export(const std::string& providerDescription) override;

private:
    TLVXPtr<ILVXPageContainer> Pages;
    ILVXProgressHandler* Progress = nullptr;
};
