// A compound file (version 3, 512-byte sectors) holding a stream named "Workbook", the
// container of an Excel 97 workbook, and any further streams given whole (such as the
// document properties of a workbook that is added to). Standard C++ only.
//
// The stream's bytes go to disk as they come, in consecutive sectors right after the header,
// so a large workbook is never held in memory; the allocation tables and the directory follow
// the stream and the header is written last. Everything goes to a temporary file beside the
// target, which replaces the target only when the whole file is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "XlsTargetFile.h"

class TCompoundFileWriter {
public:
    // Creates the temporary file; EXlsError with the system's reason when it cannot.
    explicit TCompoundFileWriter(const std::string& path);
    // Without Commit, removes the temporary file and leaves the target as it was.
    ~TCompoundFileWriter();
    TCompoundFileWriter(const TCompoundFileWriter&) = delete;
    TCompoundFileWriter& operator=(const TCompoundFileWriter&) = delete;

    // Appends to the stream.
    void Write(const void* data, std::size_t size);
    void Write(const std::vector<std::uint8_t>& bytes) { Write(bytes.data(), bytes.size()); }
    // Another stream in the root storage, written with the file's tables; short ones go
    // into the mini stream, as the format asks.
    void AddStream(std::u16string name, std::vector<std::uint8_t> bytes);
    // Overwrites bytes of the stream written before, such as an offset known only later.
    void Patch(std::uint64_t offset, const void* data, std::size_t size);
    // The stream's length so far, which is also the offset of the next byte written.
    std::uint64_t Size() const { return StreamSize; }

    // Writes the tables, the directory and the header, then puts the file in the target's
    // place. EXlsError with the system's reason when any of it fails.
    void Commit();

private:
    void Put(const void* data, std::size_t size);
    void Seek(std::uint64_t fileOffset);
    [[noreturn]] void Fail(int error) const;
    struct TExtraStream {
        std::u16string Name;
        std::vector<std::uint8_t> Bytes;
        std::uint32_t Start = 0;  // first sector, or first mini sector
    };
    struct TChain {
        std::uint32_t Start, Count;
    };
    void PutPadded(const std::vector<std::uint8_t>& bytes, std::uint32_t unit);
    void WriteTables(const std::vector<TChain>& chains, std::uint32_t fatStart,
                     std::uint32_t fatSectors, std::uint32_t difatSectors);
    void WriteMiniFat(std::uint32_t sectors);
    void WriteDirectory(std::uint32_t sectors, std::uint32_t miniStart, std::uint32_t miniBytes);
    void WriteHeader(std::uint32_t fatStart, std::uint32_t fatSectors, std::uint32_t difatSectors,
                     std::uint32_t firstDifat, std::uint32_t directorySector,
                     std::uint32_t miniFatStart, std::uint32_t miniFatSectors);

    TXlsTargetFile Temp;
    std::FILE* File = nullptr;
    std::vector<char> Buffer;
    std::uint64_t StreamSize = 0;
    std::vector<TExtraStream> Extras;
};
