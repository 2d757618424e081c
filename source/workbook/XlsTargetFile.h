// The file a workbook writer writes: a new file under a temporary name beside the target,
// moved over the target only once it is complete, so a failure never leaves a torn file
// under the target's name and an existing file stays as it was.
#pragma once

#include <string>

class TXlsTargetFile {
public:
    // Creates the empty temporary file; EXlsError with the system's reason when it cannot.
    explicit TXlsTargetFile(const std::string& target);
    // Without Commit, removes the temporary file.
    ~TXlsTargetFile();
    TXlsTargetFile(const TXlsTargetFile&) = delete;
    TXlsTargetFile& operator=(const TXlsTargetFile&) = delete;

    const std::string& Target() const { return TargetPath; }
    const std::string& TemporaryPath() const { return TempPath; }

    // Moves the finished temporary file over the target; EXlsError when it cannot.
    void Commit();

private:
    std::string TargetPath;
    std::string TempPath;
    bool Committed = false;
};
