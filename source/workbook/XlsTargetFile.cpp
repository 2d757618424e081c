#include "XlsTargetFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "XlsWorkbook.h"

namespace fs = std::filesystem;

namespace {

// Hidden, and named after the target, so a file left by a crash shows whose it was.
std::string TempNameBeside(const std::string& target, std::mt19937& random)
{
    fs::path path(target);
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".~%06x", static_cast<unsigned>(random() & 0xFFFFFF));
    return (path.parent_path() / ("." + path.filename().string() + suffix)).string();
}

}  // namespace

TXlsTargetFile::TXlsTargetFile(const std::string& target) : TargetPath(target)
{
    std::mt19937 random(std::random_device{}());
    std::FILE* file = nullptr;
    for (int attempt = 0; attempt < 20 && !file; ++attempt) {
        TempPath = TempNameBeside(target, random);
        errno = 0;
        file = std::fopen(TempPath.c_str(), "wbx");
        if (!file && errno != EEXIST)
            break;
    }
    if (!file) {
        int error = errno ? errno : EEXIST;
        throw EXlsError("Cannot create the file \"" + target + "\": " + std::strerror(error) + ".");
    }
    std::fclose(file);
}

TXlsTargetFile::~TXlsTargetFile()
{
    if (!Committed)
        std::remove(TempPath.c_str());
}

void TXlsTargetFile::Commit()
{
    std::error_code renamed;
    fs::rename(TempPath, TargetPath, renamed);
    if (renamed)
        throw EXlsError("Cannot replace the file \"" + TargetPath + "\": " + renamed.message() +
                        ".");
    Committed = true;
}
