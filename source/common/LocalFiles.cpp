#include "LocalFiles.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Inside a locked folder; held by its process with flock, which the system lets go
// whenever the process ends.
constexpr const char* OwnerLockName = ".owner.lock";
constexpr std::size_t RandomPartLength = 6;  // mkdtemp's XXXXXX

void RemoveFolder(const fs::path& folder)
{
    std::error_code ignored;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(folder, ignored);
}

}  // namespace

TTempFolder::TTempFolder(const std::string& prefix, TOwnerLock lock)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder " + pattern);
        Folder = pattern;
        if (lock == TOwnerLock::None)
            return;
        const std::string lockPath = (Folder / OwnerLockName).string();
        LockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // A cleaner that removed the folder before the lock was taken: start again.
        if (LockFd >= 0 && flock(LockFd, LOCK_EX) == 0 && IsStillAt(LockFd, lockPath))
            return;
        if (LockFd >= 0)
            close(LockFd);
        LockFd = -1;
    }
    throw std::runtime_error("cannot create a temporary folder for " + prefix);
}

TTempFolder::~TTempFolder()
{
    RemoveFolder(Folder);
    if (LockFd >= 0)
        close(LockFd);
}

bool IsStillAt(int fd, const std::string& path)
{
    struct stat opened {}, named {};
    return fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

int RemoveStaleTempFolders(const std::string& prefix)
{
    const std::string start = prefix + "-";
    int removed = 0;
    std::error_code error;
    const fs::path temp = fs::temp_directory_path(error);
    if (error)
        return 0;
    for (fs::directory_iterator it(temp, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code ignored;
        if (name.size() != start.size() + RandomPartLength ||
            name.compare(0, start.size(), start) != 0 || it->is_symlink(ignored) ||
            !it->is_directory(ignored))
            continue;
        // Only a folder whose lock can be taken: a folder without one may be in the
        // moment between its creation and its lock, or not ours at all.
        const std::string lockPath = (it->path() / OwnerLockName).string();
        const int fd = open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && IsStillAt(fd, lockPath)) {
            RemoveFolder(it->path());
            ++removed;
        }
        close(fd);
    }
    return removed;
}

std::optional<std::string> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return std::nullopt;
    return bytes;
}
