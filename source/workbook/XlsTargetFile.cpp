#include "XlsTargetFile.h"

#include <system_error>

#include "XlsWorkbook.h"

// Hidden, and named after the target, so a file left by a crash shows whose it was.
TXlsTargetFile::TXlsTargetFile(const std::string& target) : TargetPath(target)
{
    try {
        Replacement.emplace(target, ".", ".~");
    } catch (const std::system_error& e) {
        throw EXlsError("Cannot create the file \"" + target + "\": " + e.code().message() + ".");
    }
}

const std::string& TXlsTargetFile::TemporaryPath() const
{
    return Replacement->TemporaryPath();
}

void TXlsTargetFile::Commit()
{
    try {
        Replacement->Commit();
    } catch (const std::system_error& e) {
        throw EXlsError("Cannot replace the file \"" + TargetPath + "\": " + e.code().message() +
                        ".");
    }
}
