// Writes a model into one SQLite database file, atomically.
#pragma once

#include "KDMRefCounted.h"

class TKDMFileWriter final : public TKDMRefCounted<IKDMWriter> {
public:
    void SaveToFile(const std::string& fileName, IKDMModel* model, bool withSchema,
                    bool withData) override;

private:
    ~TKDMFileWriter() override = default;
};
