// Fills a model from a file written by TKDMFileWriter. The file is outside input: its
// shape is checked before anything is read, every name is checked and quoted, every
// value's type checked, and any fault leaves the model empty and raises EKDMEngine
// naming the file.
#pragma once

#include "KDMRefCounted.h"

class TKDMFileReader final : public TKDMRefCounted<IKDMReader> {
public:
    void LoadFromFile(const std::string& fileName, IKDMModel* model, bool readOnly) override;
    TKDMFileSchema ReadSchema(const std::string& fileName) override;

private:
    ~TKDMFileReader() override = default;
};
