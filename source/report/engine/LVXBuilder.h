// Fills a template from the data store into a result matrix, and lays a result out
// into pages.
#pragma once

#include "LVXObject.h"

class TLVXMetaData;
class TLVXPageSet;
class TLVXResultMatrix;

class TLVXBuilder final : public TLVXObject<ILVXBuilder> {
public:
    void SetProgressHandler(ILVXProgressHandler* handler) override { Progress = handler; }
    void SetMetaData(ILVXMetaData* metaData) override { MetaData = metaData; }
    void SetDataStore(ILVXDataStore* dataStore) override { Store = dataStore; }
    void SetParameters(ILVXParameters* parameters) override { Parameters = parameters; }
    void SetPageContainer(ILVXPageContainer* pages) override { Pages = pages; }
    TLVXPtr<ILVXResultMatrix> BuildResult() override;
    bool Paginate(ILVXResultMatrix* result) override;

private:
    ILVXProgressHandler* Progress = nullptr;
    TLVXPtr<ILVXMetaData> MetaData;
    TLVXPtr<ILVXDataStore> Store;
    TLVXPtr<ILVXParameters> Parameters;
    TLVXPtr<ILVXPageContainer> Pages;
};
