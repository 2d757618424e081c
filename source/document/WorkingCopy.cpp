/*
 * Places, names, lists and deletes the working copies of open projects. WorkingCopyFolder uses the
 * program folder when the program is not installed and that folder is writable, and otherwise a
 * per-user data folder. ClaimWorkingCopy reserves a new file named from the creation time, and
 * FindWorkingCopies lists the copies left in a folder in suffix order. DeleteWorkingCopy removes a
 * copy together with its journal.
 */
#include "WorkingCopy.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "EditJournal.h"
#include "KDMEngineUtils.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view WorkingCopyExt = ".tmpdb";

std::string WithSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// The name without its numeric "_N" suffix, and N (1 when there is none).
std::pair<std::string, long> SortKey(const std::string& path)
{
    std::string stem = fs::path(path).stem().string();
    auto underscore = stem.rfind('_');
    // The suffix counts only when every character after the last underscore is a digit and there
    // are at most nine of them, so atol stays within a long. With it, copy_12 sorts after copy_2,
    // where plain string order would put it first.
    if (underscore != std::string::npos && underscore + 1 < stem.size() &&
        stem.find_first_not_of("0123456789", underscore + 1) == std::string::npos &&
        stem.size() - underscore <= 10) {
        return {stem.substr(0, underscore), std::atol(stem.c_str() + underscore + 1)};
    }
    return {stem, 1};
}

}  // namespace

std::string WorkingCopyStamp(std::time_t created)
{
    std::tm local{};
    localtime_r(&created, &local);
    char text[32];
    // Two digits per field, with the year taken mod 100, gives twelve characters in local time.
    std::snprintf(text, sizeof text, "%02d%02d%02d%02d%02d%02d", local.tm_year % 100,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::string UserDataFolder()
{
    std::string base;
    // XDG_DATA_HOME counts only when it is absolute. Otherwise HOME/.local/share is used, and the
    // temporary folder when HOME is unset or empty.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && home[0])
        base = std::string(home) + "/.local/share";
    else
        base = fs::temp_directory_path().string();
    std::string folder = WithSlash(base) + "Terrava/";
    std::error_code ignored;
    // A failure here is ignored, and it surfaces later when ClaimWorkingCopy cannot create its
    // file.
    fs::create_directories(folder, ignored);
    return folder;
}

std::string WorkingCopyFolder()
{
    // An installed program's folder is the system's, even when root could write there.
    if (InstalledProgram())
        return UserDataFolder();
    return WorkingCopyFolder(ProgramFolder());
}

std::string WorkingCopyFolder(const std::string& programFolder)
{
    // The folder needs both write and search permission to hold files.
    if (access(programFolder.c_str(), W_OK | X_OK) == 0)
        return WithSlash(programFolder);
    return UserDataFolder();
}

std::string ClaimWorkingCopy(const std::string& folder, std::time_t created)
{
    std::string base = WithSlash(folder) + "tmp" + WorkingCopyStamp(created);
    // The first name has no suffix and later ones run from _2 to _9999. Only EEXIST moves on to
    // the next number; any other error stops at once with the system's reason.
    for (int n = 1; n < 10000; ++n) {
        std::string path =
            base + (n == 1 ? "" : "_" + std::to_string(n)) + std::string(WorkingCopyExt);
        // O_EXCL makes the reservation atomic against another process doing the same.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            close(fd);
            return path;
        }
        if (errno != EEXIST)
            throw std::runtime_error("无法创建工作副本 " + path + "：" + std::strerror(errno));
    }
    throw std::runtime_error("无法创建工作副本 " + base + WorkingCopyExt.data());
}

std::vector<std::string> FindWorkingCopies(const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code error;
    // An unreadable folder, or a failing step, ends the listing with what was found so far and
    // raises nothing.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        if (path.extension() == WorkingCopyExt && !it->is_directory(error))
            found.push_back(path.string());
    }
    std::sort(found.begin(), found.end(),
              [](const std::string& a, const std::string& b) { return SortKey(a) < SortKey(b); });
    return found;
}

void DeleteWorkingCopy(const std::string& path)
{
    std::error_code ignored;
    // Both removals ignore errors, so a copy or journal that is already gone is not a failure.
    fs::remove(path, ignored);
    fs::remove(JournalPath(path), ignored);
}
