// Files from outside the program (templates, settings, imported tables) read whole, but
// only when they are regular files within a size limit: a device such as /dev/zero would
// grow without end, a FIFO would block the program, and a huge file would exhaust memory.
#pragma once

#include <cstdint>
#include <string>

struct TBoundedFile {
    enum class TStatus { Read, Missing, NotRegular, TooLarge, Failed };
    TStatus Status = TStatus::Failed;
    std::string Bytes;      // the content when Status is Read by ReadBoundedFile
    std::uint64_t Size = 0;  // the file's size as the system reports it
    int Error = 0;           // errno of Missing and Failed

    bool Ok() const { return Status == TStatus::Read; }
};

// Opens path without blocking on a FIFO and checks it is a regular file of at most
// maxBytes; does not read it.
TBoundedFile CheckBoundedFile(const std::string& path, std::uint64_t maxBytes);

// Opens path for reading after the checks of CheckBoundedFile and hands over the open
// descriptor (blocking again) in fd, or -1 when the file is refused; the caller closes it.
TBoundedFile OpenBoundedFile(const std::string& path, std::uint64_t maxBytes, int& fd);

// Reads path whole after the checks of CheckBoundedFile; a file that grows past maxBytes
// while it is read is refused as too large.
TBoundedFile ReadBoundedFile(const std::string& path, std::uint64_t maxBytes);

// Copies path over target (an existing file is truncated) after the checks of
// CheckBoundedFile. The result tells which side failed: Source as CheckBoundedFile or
// ReadBoundedFile would; TargetError the errno of opening or writing target (0 when fine).
struct TBoundedCopy {
    TBoundedFile Source;
    int TargetError = 0;

    bool Ok() const { return Source.Ok() && TargetError == 0; }
};
TBoundedCopy CopyBoundedFile(const std::string& path, const std::string& target,
                             std::uint64_t maxBytes);

// Why a file was refused, in words for the user (Chinese), without the file's name:
// "不是普通文件…", "大小超过 … 的上限", or the system's reason.
std::string BoundedFileReason(const TBoundedFile& file, std::uint64_t maxBytes);

// A size in words: "512 字节", "64 KB", "16 MB".
std::string ByteSizeText(std::uint64_t bytes);
