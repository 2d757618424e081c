// Saving a file safely: the new content is written under a temporary name beside the
// file and moved over it only once complete, so a failure never leaves a torn file and
// the old one stays as it was.
#pragma once

#include <string>

// The file a save to path changes: path with its symbolic links followed, hop by hop, so
// a link to a file that does not exist yet gives the file it names. Raises
// std::system_error on a loop of links.
std::string ResolveLinks(const std::string& path);

// One replacement of a file. A symbolic link is followed: the link stays and the file it
// points to gets the new content. The new file keeps the old one's permission bits (a new
// file gets the usual ones). While the temporary file exists its creator holds a lock on
// it, so one left by a process that died is told from one being written, and the next
// replacement of the same file removes it.
class TFileReplacement {
public:
    // The temporary file is prefix + the real file's name + infix + six random characters,
    // in the real file's folder; it is created empty. Raises std::system_error with the
    // system's reason when it cannot be.
    TFileReplacement(const std::string& target, const std::string& prefix,
                     const std::string& infix);
    // Without Commit, removes the temporary file.
    ~TFileReplacement();
    TFileReplacement(const TFileReplacement&) = delete;
    TFileReplacement& operator=(const TFileReplacement&) = delete;

    const std::string& Target() const { return TargetPath; }
    const std::string& RealTarget() const { return RealPath; }
    const std::string& TemporaryPath() const { return TempPath; }

    // Flushes the finished temporary file to the disk, moves it over the real file and
    // flushes the folder. Raises std::system_error with the system's reason.
    void Commit();

private:
    std::string TargetPath;
    std::string RealPath;
    std::string TempPath;
    int LockFd = -1;
    bool Committed = false;
};

// Removes the temporary files of replacements of realTarget (named as TFileReplacement
// names them) whose creators are gone; never one whose creator still runs. Returns how
// many it removed.
int RemoveStaleReplacements(const std::string& realTarget, const std::string& prefix,
                            const std::string& infix);
