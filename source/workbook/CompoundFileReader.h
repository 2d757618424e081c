// Reads streams out of a compound file, the container of Excel 97 workbooks (versions 3 and
// 4, the mini stream included). The file is outside input: every sector number, chain,
// table and directory link is checked against the file, so a damaged file raises EXlsError
// and is never read out of bounds or followed round a cycle. Standard C++ only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "XlsWorkbook.h"

// The messages of a file that cannot be read, naming the file.
[[noreturn]] void ThrowXlsNotWorkbook(const std::string& path);
[[noreturn]] void ThrowXlsDamaged(const std::string& path, const std::string& reason);

class TCompoundFileReader {
public:
    // Opens the file and reads its header, allocation tables and directory. EXlsError when it
    // cannot be opened (with the system's reason), is no compound file or is damaged.
    explicit TCompoundFileReader(const std::string& path);
    ~TCompoundFileReader();
    TCompoundFileReader(const TCompoundFileReader&) = delete;
    TCompoundFileReader& operator=(const TCompoundFileReader&) = delete;

    // The bytes of the stream of that name in the root storage, names compared without
    // regard to ASCII case; none when there is no such stream.
    std::optional<std::vector<std::uint8_t>> ReadStream(std::u16string_view name) const;

    struct TRootEntry {
        std::u16string Name;
        bool Storage = false;  // a storage (a folder of streams) rather than a stream
    };
    // What the root storage holds directly, in no particular order.
    std::vector<TRootEntry> RootEntries() const;

private:
    struct TEntry {
        std::u16string Name;
        std::uint8_t Type = 0;
        std::uint32_t Left = 0, Right = 0, Child = 0, Start = 0;
        std::uint64_t Size = 0;
    };

    [[noreturn]] void Damaged(const std::string& reason) const;
    void ReadAt(std::uint64_t offset, void* into, std::size_t size) const;
    std::uint64_t SectorOffset(std::uint32_t sector) const;
    void ReadHeader(std::vector<std::uint8_t>& header);
    void ReadFat(const std::vector<std::uint8_t>& header);
    void ReadDirectory(std::uint32_t first);
    // The sectors of a chain in `table`: all of them, or the first `count` when given.
    std::vector<std::uint32_t> Chain(std::uint32_t start, const std::vector<std::uint32_t>& table,
                                     std::uint64_t limit, std::optional<std::uint64_t> count) const;
    std::vector<std::uint8_t> ReadRegular(std::uint32_t start, std::uint64_t size) const;
    std::vector<std::uint8_t> ReadMini(std::uint32_t start, std::uint64_t size) const;
    std::optional<std::uint32_t> FindInRoot(std::u16string_view name) const;
    // The directory entries in the root storage, each once; a damaged tree raises.
    std::vector<std::uint32_t> RootChildren() const;

    std::string Path;
    std::FILE* File = nullptr;
    std::uint64_t FileSize = 0;
    std::uint32_t SectorShift = 9;
    std::uint32_t SectorCount = 0;  // whole or partial sectors after the header
    std::uint32_t FirstMiniFat = 0;
    std::vector<std::uint32_t> Fat;
    std::vector<TEntry> Entries;
};
