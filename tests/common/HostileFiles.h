// Paths that must never be read whole as an outside file: a device without end, a FIFO
// that no one writes, a folder, and a (sparse) file far beyond a reader's limit. Shared by
// the tests of every reader of outside files.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

struct THostileFile {
    const char* Name;
    std::string Path;
    const char* Says;    // part of an English refusal
    const char* Chinese;  // part of a Chinese one
};

// Made in folder; tooLarge is the size of the sparse file.
inline std::vector<THostileFile> MakeHostileFiles(const std::filesystem::path& folder,
                                                  std::uint64_t tooLarge)
{
    const std::string fifo = (folder / "pipe").string();
    mkfifo(fifo.c_str(), 0600);
    const std::string sparse = (folder / "huge").string();
    std::ofstream{sparse};
    if (truncate(sparse.c_str(), static_cast<off_t>(tooLarge)) != 0)
        return {};
    const std::string dir = (folder / "folder").string();
    std::filesystem::create_directory(dir);
    return {
        {"endless device", "/dev/zero", "not a regular file", "不是普通文件"},
        {"FIFO without writer", fifo, "not a regular file", "不是普通文件"},
        {"folder", dir, "not a regular file", "不是普通文件"},
        {"sparse file beyond the limit", sparse, "larger than", "超过"},
    };
}
