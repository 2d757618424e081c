// The file a workbook writer writes: a new file under a temporary name beside the target,
// moved over the target only once it is complete, so a failure never leaves a torn file
// under the target's name and an existing file stays as it was. A link is followed and
// the file keeps its permission bits (TFileReplacement).
#pragma once

#include <optional>
#include <string>

#include "FileReplacement.h"

class TXlsTargetFile {
public:
    // Creates the empty temporary file; EXlsError with the system's reason when it cannot.
    explicit TXlsTargetFile(const std::string& target);
    TXlsTargetFile(const TXlsTargetFile&) = delete;
    TXlsTargetFile& operator=(const TXlsTargetFile&) = delete;

    const std::string& Target() const { return TargetPath; }
    const std::string& TemporaryPath() const;

    // Moves the finished temporary file over the target; EXlsError when it cannot.
    void Commit();

private:
    std::string TargetPath;
    // Without Commit, removes the temporary file when it goes.
    std::optional<TFileReplacement> Replacement;
};
