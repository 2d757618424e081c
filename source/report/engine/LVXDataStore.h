// The sources of one report, held by reference and found by alias or name.
#pragma once

#include <vector>

#include "LVXObject.h"

class TLVXDataStore final : public TLVXObject<ILVXDataStore> {
public:
    void AddDataSource(ILVXDataSource* source, const std::string& alias,
                       const std::string& masterSource, const std::string& masterField,
                       const std::string& detailField) override;
    int DataSourceCount() const override;
    TLVXPtr<ILVXDataSource> DataSourceAt(int index) override;
    TLVXPtr<ILVXDataSource> DataSourceByName(const std::string& name) override;

    struct TEntry {
        TLVXPtr<ILVXDataSource> Source;
        std::string Alias;  // the source's own name when none was given
        std::string MasterSource;
        std::string MasterField;
        std::string DetailField;
    };
    const std::vector<TEntry>& Entries() const { return Sources; }

private:
    std::vector<TEntry> Sources;
};
