#include "InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

std::string TInstanceLock::DefaultPath(const std::string& name)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code error;
    if (runtime && *runtime && std::filesystem::is_directory(runtime, error))
        return std::string(runtime) + "/Terrava-" + name + ".lock";
    return (std::filesystem::temp_directory_path(error) /
            ("Terrava-" + name + "-" + std::to_string(getuid()) + ".lock"))
        .string();
}

TInstanceLock::TInstanceLock(std::string path) : LockPath(std::move(path)) {}

TInstanceLock::~TInstanceLock()
{
    Release();
}

bool TInstanceLock::TryAcquire()
{
    Busy = false;
    if (Held())
        return true;
    // Not inherited by programs we start (a calculator must not keep the lock), and never
    // through a link someone planted in a shared temporary folder.
    int fd = open(LockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        LastError = std::strerror(errno);
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        Busy = errno == EWOULDBLOCK;
        LastError = Busy ? "held by another instance" : std::strerror(errno);
        close(fd);
        return false;
    }
    Handle = fd;
    LastError.clear();
    return true;
}

void TInstanceLock::Release()
{
    if (Handle < 0)
        return;
    // The file stays: removing it would let a third instance lock a new file while a
    // second still waits on the old one.
    flock(Handle, LOCK_UN);
    close(Handle);
    Handle = -1;
}
