#include "CompoundFile.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "CompoundFileFormat.h"
#include "XlsWorkbook.h"

namespace {

using namespace CompoundFileFormat;

constexpr std::uint32_t SectorSize = 512;
constexpr std::uint32_t EntriesPerSector = SectorSize / 4;
// Readers take sector numbers and sizes as signed 32-bit values; stay well inside.
constexpr std::uint64_t MaxStreamSize = 0x7FF00000;

using TSector = std::array<std::uint8_t, SectorSize>;

void Store16(std::uint8_t* at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void Store32(std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t CeilDiv(std::uint64_t value, std::uint32_t by)
{
    return static_cast<std::uint32_t>((value + by - 1) / by);
}

// The FAT must cover its own sectors, the DIFAT sectors and the directory too, so its size
// is found by growing it until it stops changing.
void CountTableSectors(std::uint32_t streamSectors, std::uint32_t& fat, std::uint32_t& difat)
{
    fat = 1;
    difat = 0;
    for (;;) {
        std::uint32_t total = streamSectors + fat + difat + 1;
        std::uint32_t needFat = CeilDiv(total, EntriesPerSector);
        std::uint32_t needDifat =
            needFat > HeaderFatSlots ? CeilDiv(needFat - HeaderFatSlots, EntriesPerSector - 1) : 0;
        if (needFat == fat && needDifat == difat)
            return;
        fat = needFat;
        difat = needDifat;
    }
}

void PutDirectoryEntry(std::uint8_t* entry, std::u16string_view name, std::uint8_t type,
                       std::uint32_t child, std::uint32_t start, std::uint32_t size)
{
    for (std::size_t i = 0; i < name.size(); ++i) Store16(entry + 2 * i, name[i]);
    Store16(entry + 64, static_cast<std::uint16_t>(2 * (name.size() + 1)));
    entry[66] = type;
    entry[67] = 1;  // black: a tree of one node per level is trivially balanced
    Store32(entry + 68, NoStream);
    Store32(entry + 72, NoStream);
    Store32(entry + 76, child);
    Store32(entry + 116, start);
    Store32(entry + 120, size);
}

}  // namespace

TCompoundFileWriter::TCompoundFileWriter(const std::string& path) : Temp(path)
{
    errno = 0;
    File = std::fopen(Temp.TemporaryPath().c_str(), "wb");
    if (!File)
        throw EXlsError("Cannot create the file \"" + path +
                        "\": " + std::strerror(errno ? errno : EIO) + ".");
    Buffer.resize(1 << 20);
    std::setvbuf(File, Buffer.data(), _IOFBF, Buffer.size());
    TSector placeholder{};
    Put(placeholder.data(), placeholder.size());
}

TCompoundFileWriter::~TCompoundFileWriter()
{
    if (File)
        std::fclose(File);
}

void TCompoundFileWriter::Fail(int error) const
{
    throw EXlsError("Cannot write the file \"" + Temp.Target() +
                    "\": " + std::strerror(error ? error : EIO) + ".");
}

void TCompoundFileWriter::Put(const void* data, std::size_t size)
{
    errno = 0;
    if (size && std::fwrite(data, 1, size, File) != size)
        Fail(errno);
}

void TCompoundFileWriter::Seek(std::uint64_t fileOffset)
{
    errno = 0;
    if (std::fseek(File, static_cast<long>(fileOffset), SEEK_SET) != 0)
        Fail(errno);
}

void TCompoundFileWriter::Write(const void* data, std::size_t size)
{
    if (StreamSize + size > MaxStreamSize)
        throw EXlsError("The workbook is too large for an Excel 97 file.");
    Put(data, size);
    StreamSize += size;
}

void TCompoundFileWriter::Patch(std::uint64_t offset, const void* data, std::size_t size)
{
    if (offset + size > StreamSize)
        throw EXlsError("Internal error: a patch beyond the written stream.");
    Seek(SectorSize + offset);
    Put(data, size);
    Seek(SectorSize + StreamSize);
}

void TCompoundFileWriter::Commit()
{
    // A shorter stream would belong in the mini stream, which this writer does not build.
    if (StreamSize < MiniStreamCutoff) {
        std::vector<std::uint8_t> zeros(MiniStreamCutoff - StreamSize);
        Write(zeros.data(), zeros.size());
    }
    std::uint32_t streamSectors = CeilDiv(StreamSize, SectorSize);
    std::vector<std::uint8_t> tail(std::uint64_t(streamSectors) * SectorSize - StreamSize);
    Put(tail.data(), tail.size());

    std::uint32_t fatSectors, difatSectors;
    CountTableSectors(streamSectors, fatSectors, difatSectors);
    WriteTables(streamSectors, fatSectors, difatSectors);
    WriteDirectory(static_cast<std::uint32_t>(StreamSize));
    std::uint32_t firstDifat = difatSectors ? streamSectors + fatSectors : EndOfChain;
    WriteHeader(fatSectors, difatSectors, firstDifat, streamSectors + fatSectors + difatSectors);

    errno = 0;
    if (std::fflush(File) != 0)
        Fail(errno);
    std::FILE* file = File;
    File = nullptr;
    errno = 0;
    if (std::fclose(file) != 0)
        Fail(errno);
    Temp.Commit();
}

void TCompoundFileWriter::WriteTables(std::uint32_t streamSectors, std::uint32_t fatSectors,
                                      std::uint32_t difatSectors)
{
    const std::uint32_t fatStart = streamSectors;
    const std::uint32_t difatStart = fatStart + fatSectors;
    const std::uint32_t directory = difatStart + difatSectors;
    auto entry = [&](std::uint32_t sector) -> std::uint32_t {
        if (sector < streamSectors)
            return sector + 1 == streamSectors ? EndOfChain : sector + 1;
        if (sector < difatStart)
            return FatSect;
        if (sector < directory)
            return DifSect;
        return sector == directory ? EndOfChain : FreeSect;
    };
    TSector sector;
    for (std::uint32_t fat = 0; fat < fatSectors; ++fat) {
        for (std::uint32_t i = 0; i < EntriesPerSector; ++i)
            Store32(sector.data() + 4 * i, entry(fat * EntriesPerSector + i));
        Put(sector.data(), sector.size());
    }
    // Each DIFAT sector lists the next 127 FAT sectors and ends with the next DIFAT sector.
    for (std::uint32_t d = 0; d < difatSectors; ++d) {
        for (std::uint32_t i = 0; i + 1 < EntriesPerSector; ++i) {
            std::uint32_t fat = HeaderFatSlots + d * (EntriesPerSector - 1) + i;
            Store32(sector.data() + 4 * i, fat < fatSectors ? fatStart + fat : FreeSect);
        }
        std::uint32_t next = d + 1 < difatSectors ? difatStart + d + 1 : EndOfChain;
        Store32(sector.data() + SectorSize - 4, next);
        Put(sector.data(), sector.size());
    }
}

void TCompoundFileWriter::WriteDirectory(std::uint32_t streamBytes)
{
    TSector sector{};
    for (std::uint32_t i = 0; i < 4; ++i) {
        std::uint8_t* unused = sector.data() + EntrySize * i;
        Store32(unused + 68, NoStream);
        Store32(unused + 72, NoStream);
        Store32(unused + 76, NoStream);
    }
    PutDirectoryEntry(sector.data(), u"Root Entry", RootEntry, 1, EndOfChain, 0);
    PutDirectoryEntry(sector.data() + EntrySize, u"Workbook", StreamEntry, NoStream, 0,
                      streamBytes);
    Put(sector.data(), sector.size());
}

void TCompoundFileWriter::WriteHeader(std::uint32_t fatSectors, std::uint32_t difatSectors,
                                      std::uint32_t firstDifat, std::uint32_t directorySector)
{
    static const std::uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    const std::uint32_t fatStart = CeilDiv(StreamSize, SectorSize);
    TSector header{};
    std::memcpy(header.data(), signature, sizeof signature);
    Store16(&header[24], 0x003E);
    Store16(&header[26], 0x0003);
    Store16(&header[28], 0xFFFE);
    Store16(&header[30], 9);  // 512-byte sectors
    Store16(&header[32], 6);  // 64-byte mini sectors
    Store32(&header[44], fatSectors);
    Store32(&header[48], directorySector);
    Store32(&header[56], MiniStreamCutoff);
    Store32(&header[60], EndOfChain);
    Store32(&header[68], firstDifat);
    Store32(&header[72], difatSectors);
    for (std::uint32_t i = 0; i < HeaderFatSlots; ++i)
        Store32(&header[76 + 4 * i], i < fatSectors ? fatStart + i : FreeSect);
    Seek(0);
    Put(header.data(), header.size());
}
