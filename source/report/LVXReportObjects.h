// The engine's objects of one report built outside a report window (the batch tool, the
// benchmarks): template, parameters, data and pages, and builders and exporters that are
// handed all four.
#pragma once

#include "LVXInterface.h"

struct TLVXReportObjects {
    explicit TLVXReportObjects(TLVXPtr<ILVXEngine> engine);

    // Builders and exporters tell progress (not owned) how far they are.
    TLVXPtr<ILVXBuilder> NewBuilder(ILVXProgressHandler* progress = nullptr) const;
    TLVXPtr<ILVXExporter> NewExporter(ILVXProgressHandler* progress = nullptr) const;
    // Builds the result and lays it out into Pages; false when the engine laid out nothing.
    // Engine errors propagate as ELVXEngine.
    bool Build(ILVXProgressHandler* progress = nullptr) const;

    TLVXPtr<ILVXEngine> Engine;
    TLVXPtr<ILVXMetaData> MetaData;
    TLVXPtr<ILVXParameters> Parameters;
    TLVXPtr<ILVXDataStore> Store;
    TLVXPtr<ILVXPageContainer> Pages;
};
