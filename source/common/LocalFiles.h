// Small services of the local file system shared by the tool, the tests and the
// benchmarks: a private temporary folder and a whole file read at once.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

// A new folder under the system's temporary folder, named prefix + a random part, removed
// with everything in it when the object goes; folders inside made read-only are removed
// too. Raises std::runtime_error when it cannot be created.
class TTempFolder {
public:
    // Held: the folder holds a lock file for as long as the object lives, so that one
    // left behind by a process that was killed can be told from one in use
    // (RemoveStaleTempFolders).
    enum class TOwnerLock { None, Held };

    explicit TTempFolder(const std::string& prefix = "terrava",
                         TOwnerLock lock = TOwnerLock::None);
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::filesystem::path& Path() const { return Folder; }
    // A path inside; File("") is the folder itself with a trailing '/'.
    std::string File(const std::string& name) const { return (Folder / name).string(); }

private:
    std::filesystem::path Folder;
    int LockFd = -1;
};

// The file open as fd is still the one named path: no other process removed or replaced
// it meanwhile.
bool IsStillAt(int fd, const std::string& path);

// Removes the folders of the system's temporary folder made by TTempFolder(prefix,
// TOwnerLock::Held) whose process has ended; never one whose process still runs. Returns
// how many it removed.
int RemoveStaleTempFolders(const std::string& prefix);

// The bytes of a file, or none when it cannot be opened or read.
std::optional<std::string> ReadFileBytes(const std::string& path);
