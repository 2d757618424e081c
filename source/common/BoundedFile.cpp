/*
 * Opens files read-only without blocking and accepts only regular files no larger than a byte
 * limit, then checks, hands over, reads or copies them. OpenChecked does the shared checks and
 * returns an open descriptor only when the status is Read, closing it on every refusal. Each
 * public function starts with it and closes the descriptor itself, except OpenBoundedFile, whose
 * caller owns it. The limit applies both to the reported size and to the bytes actually read.
 */
#include "BoundedFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

struct TOpened {
    TBoundedFile File;
    int Fd = -1;
};

TOpened OpenChecked(const std::string& path, std::uint64_t maxBytes)
{
    TOpened opened;
    TBoundedFile& file = opened.File;
    // O_NONBLOCK: opening a FIFO for reading would wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        file.Error = errno;
        // Only ENOENT counts as Missing; any other open error is Failed, with its errno kept.
        file.Status = errno == ENOENT ? TBoundedFile::TStatus::Missing
                                      : TBoundedFile::TStatus::Failed;
        return opened;
    }
    struct stat st {};
    // Status stays at its default Failed here, with the errno recorded.
    if (fstat(fd, &st) != 0) {
        file.Error = errno;
        close(fd);
        return opened;
    }
    // Directories, devices and pipes are refused before any read.
    if (!S_ISREG(st.st_mode)) {
        file.Status = TBoundedFile::TStatus::NotRegular;
        close(fd);
        return opened;
    }
    file.Size = static_cast<std::uint64_t>(st.st_size);
    if (file.Size > maxBytes) {
        file.Status = TBoundedFile::TStatus::TooLarge;
        close(fd);
        return opened;
    }
    file.Status = TBoundedFile::TStatus::Read;
    opened.Fd = fd;
    return opened;
}

}  // namespace

TBoundedFile CheckBoundedFile(const std::string& path, std::uint64_t maxBytes)
{
    TOpened opened = OpenChecked(path, maxBytes);
    if (opened.Fd >= 0)
        close(opened.Fd);
    return opened.File;
}

TBoundedFile OpenBoundedFile(const std::string& path, std::uint64_t maxBytes, int& fd)
{
    TOpened opened = OpenChecked(path, maxBytes);
    fd = opened.Fd;
    if (fd >= 0) {
        // Clears O_NONBLOCK so the caller's reads wait for data as usual. If that fails, the
        // descriptor is closed and the file is refused.
        const int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
            opened.File.Error = errno;
            opened.File.Status = TBoundedFile::TStatus::Failed;
            close(fd);
            fd = -1;
        }
    }
    return opened.File;
}

TBoundedFile ReadBoundedFile(const std::string& path, std::uint64_t maxBytes)
{
    TOpened opened = OpenChecked(path, maxBytes);
    TBoundedFile& file = opened.File;
    if (opened.Fd < 0)
        return file;
    // The reported size only sizes the reservation; the loop below enforces the limit on what it
    // actually reads.
    file.Bytes.reserve(static_cast<std::size_t>(file.Size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(opened.Fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            file.Error = errno;
            file.Status = TBoundedFile::TStatus::Failed;
            break;
        }
        if (got == 0)
            break;
        // The check comes before appending, so Bytes never exceeds maxBytes. Size then holds the
        // bytes seen so far, not the file's final size.
        if (file.Bytes.size() + static_cast<std::size_t>(got) > maxBytes) {
            file.Status = TBoundedFile::TStatus::TooLarge;
            file.Size = file.Bytes.size() + static_cast<std::size_t>(got);
            break;
        }
        file.Bytes.append(buffer, static_cast<std::size_t>(got));
    }
    close(opened.Fd);
    // Bytes is non-empty only after a successful read.
    if (!file.Ok())
        file.Bytes.clear();
    return file;
}

TBoundedCopy CopyBoundedFile(const std::string& path, const std::string& target,
                             std::uint64_t maxBytes)
{
    TBoundedCopy copy;
    TOpened opened = OpenChecked(path, maxBytes);
    copy.Source = opened.File;
    if (opened.Fd < 0)
        return copy;
    // The target is opened only after the source passes its checks; the 0666 mode is still reduced
    // by the process umask.
    const int out = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        copy.TargetError = errno;
        close(opened.Fd);
        return copy;
    }
    std::uint64_t copied = 0;
    static constexpr std::size_t Chunk = 1 << 20;
    std::string buffer(Chunk, '\0');
    while (copy.Ok()) {
        const ssize_t got = read(opened.Fd, buffer.data(), Chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            copy.Source.Error = errno;
            copy.Source.Status = TBoundedFile::TStatus::Failed;
            break;
        }
        if (got == 0)
            break;
        // Bytes are counted before writing, so a chunk that passes the limit is not written.
        copied += static_cast<std::uint64_t>(got);
        if (copied > maxBytes) {
            copy.Source.Status = TBoundedFile::TStatus::TooLarge;
            copy.Source.Size = copied;
            break;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            // A write of zero bytes is taken as EIO. This break leaves only the inner loop; the
            // outer loop then ends because Ok() turns false.
            if (put <= 0) {
                copy.TargetError = put < 0 ? errno : EIO;
                break;
            }
            done += put;
        }
    }
    // A close error on the target is kept only when nothing failed before it.
    if (close(out) != 0 && copy.Ok())
        copy.TargetError = errno;
    close(opened.Fd);
    return copy;
}

std::string ByteSizeText(std::uint64_t bytes)
{
    constexpr std::uint64_t KB = 1024;
    // Units are used only for exact multiples: 65536 gives "64 KB", while 1536 stays "1536 字节".
    if (bytes >= KB * KB && bytes % (KB * KB) == 0)
        return std::to_string(bytes / (KB * KB)) + " MB";
    if (bytes >= KB && bytes % KB == 0)
        return std::to_string(bytes / KB) + " KB";
    return std::to_string(bytes) + " 字节";
}

std::string BoundedFileReason(const TBoundedFile& file, std::uint64_t maxBytes)
{
    switch (file.Status) {
        case TBoundedFile::TStatus::Read:
            return {};
        case TBoundedFile::TStatus::Missing:
            return "文件不存在";
        case TBoundedFile::TStatus::NotRegular:
            return "不是普通文件（是文件夹、设备或管道）";
        case TBoundedFile::TStatus::TooLarge:
            return "文件大小超过 " + ByteSizeText(maxBytes) + " 的上限";
        case TBoundedFile::TStatus::Failed:
            break;
    }
    // A Failed status with no errno falls back to a generic text.
    return file.Error ? std::strerror(file.Error) : "无法读取";
}
