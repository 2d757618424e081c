// The exporter handed to the program: writes the laid-out pages through the writer the
// provider description names, or the one the user picks when it names none.
#pragma once

#include "LVXObject.h"

class TLVXExporter final : public TLVXObject<ILVXExporter> {
public:
    void SetMetaData(ILVXMetaData* metaData) override { MetaData = metaData; }
    void SetDataStore(ILVXDataStore* dataStore) override { Store = dataStore; }
    void SetParameters(ILVXParameters* parameters) override { Parameters = parameters; }
    void SetPageContainer(ILVXPageContainer* pages) override { Pages = pages; }
    // "provider=excelwriter|imagewriter|pdfwriter; …"; empty asks the user (0 when
    // cancelled). Every failure raises ELVXEngine.
    int Export(const std::string& providerDescription) override;

private:
    // Kept for exporters that build again from the data; the writers here need the pages.
    TLVXPtr<ILVXMetaData> MetaData;
    TLVXPtr<ILVXDataStore> Store;
    TLVXPtr<ILVXParameters> Parameters;
    TLVXPtr<ILVXPageContainer> Pages;
};
