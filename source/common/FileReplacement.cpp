/*
 * Writes a replacement for a file beside it and moves it over the real file only on Commit. The
 * constructor resolves symbolic links so the link stays and the file it points to is replaced. It
 * then removes leftovers from ended processes, creates a uniquely named file with O_EXCL, holds an
 * exclusive flock on it for the object's life and copies the old file's permission bits. Writers
 * fill the file through their own handles before Commit, which syncs, renames and syncs the
 * folder. Without Commit the destructor deletes the file.
 */
#include "FileReplacement.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <system_error>

#include "LocalFiles.h"

namespace fs = std::filesystem;

namespace {

constexpr int RandomLength = 6;
constexpr int MaxLinkHops = 40;

[[noreturn]] void Raise(int error, const std::string& what)
{
    throw std::system_error(error, std::generic_category(), what);
}

std::string RandomPart(std::mt19937& random)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string part;
    for (int i = 0; i < RandomLength; ++i) part += letters[random() % (sizeof letters - 1)];
    return part;
}

void SyncFolder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

}  // namespace

std::string ResolveLinks(const std::string& path)
{
    fs::path current = path;
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        std::error_code error;
        // A path that is not a link, or cannot be examined, ends the walk and is returned as it
        // stands.
        if (!fs::is_symlink(fs::symlink_status(current, error)))
            return current.string();
        const fs::path link = fs::read_symlink(current, error);
        if (error)
            return current.string();
        // A relative link target is taken from the link's own folder. After 40 hops ELOOP is
        // raised.
        current = link.is_absolute() ? link : current.parent_path() / link;
    }
    Raise(ELOOP, path);
}

TFileReplacement::TFileReplacement(const std::string& target, const std::string& prefix,
                                   const std::string& infix)
    : TargetPath(target), RealPath(ResolveLinks(target))
{
    const fs::path real(RealPath);
    const fs::path folder = real.has_parent_path() ? real.parent_path() : fs::path(".");
    // The name is the prefix, the target's file name and the infix, followed by six random
    // characters. RemoveStaleReplacements must build the same start to find these files.
    const std::string base = (folder / (prefix + real.filename().string() + infix)).string();
    RemoveStaleReplacements(RealPath, prefix, infix);

    struct stat existing {};
    const bool exists = stat(RealPath.c_str(), &existing) == 0;
    std::mt19937 random(std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = base + RandomPart(random);
        // A new file gets the usual permissions through the umask; a replaced one its own.
        const int fd = open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC,
                            exists ? 0600 : 0666);
        if (fd < 0) {
            // A name already taken is retried with fresh random characters. Any other open error
            // is thrown at once.
            if (errno == EEXIST)
                continue;
            Raise(errno, candidate);
        }
        // Taken before anyone could see the file without it, or noticed as lost below.
        if (flock(fd, LOCK_EX) != 0 || !IsStillAt(fd, candidate)) {
            close(fd);
            continue;
        }
        // The mask 07777 carries the setuid, setgid and sticky bits along with the permissions, so
        // 0600 from creation is only a placeholder.
        if (exists && fchmod(fd, existing.st_mode & 07777) != 0) {
            const int error = errno;
            unlink(candidate.c_str());
            close(fd);
            Raise(error, candidate);
        }
        LockFd = fd;
        TempPath = candidate;
        return;
    }
    Raise(EEXIST, base + "XXXXXX");
}

TFileReplacement::~TFileReplacement()
{
    // After the rename TempPath names the target itself, so unlinking it would delete the
    // committed file.
    if (!Committed && !TempPath.empty())
        unlink(TempPath.c_str());
    if (LockFd >= 0)
        close(LockFd);
}

void TFileReplacement::Commit()
{
    // The writers wrote through their own handles; this one reaches the same file.
    if (fsync(LockFd) != 0)
        Raise(errno, TempPath);
    if (rename(TempPath.c_str(), RealPath.c_str()) != 0)
        Raise(errno, RealPath);
    Committed = true;
    // Closing the handle releases the lock, leaving the replaced file free.
    close(LockFd);
    LockFd = -1;
    const fs::path real(RealPath);
    SyncFolder(real.has_parent_path() ? real.parent_path().string() : std::string("."));
}

int RemoveStaleReplacements(const std::string& realTarget, const std::string& prefix,
                            const std::string& infix)
{
    const fs::path real(realTarget);
    const fs::path folder = real.has_parent_path() ? real.parent_path() : fs::path(".");
    const std::string start = prefix + real.filename().string() + infix;
    int removed = 0;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Only names exactly six characters longer than the start can be replacements.
        if (name.size() != start.size() + RandomLength || name.compare(0, start.size(), start) != 0)
            continue;
        const std::string path = it->path().string();
        // O_NOFOLLOW skips links, and O_NONBLOCK keeps a FIFO with that name from blocking before
        // fstat rejects it.
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        // A free lock: the process that made the file has ended.
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            IsStillAt(fd, path) && unlink(path.c_str()) == 0)
            ++removed;
        close(fd);
    }
    return removed;
}
