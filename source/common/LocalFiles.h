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
    explicit TTempFolder(const std::string& prefix = "terrava");
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::filesystem::path& Path() const { return Folder; }
    // A path inside; File("") is the folder itself with a trailing '/'.
    std::string File(const std::string& name) const { return (Folder / name).string(); }

private:
    std::filesystem::path Folder;
};

// The bytes of a file, or none when it cannot be opened or read.
std::optional<std::string> ReadFileBytes(const std::string& path);
