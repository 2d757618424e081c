/*
 * Writes a compound file holding a stream named Workbook, plus any added streams, in 512-byte
 * sectors. The constructor opens Temp's temporary path and reserves the first sector for the
 * header. Write and Patch put the workbook stream straight after that sector, so sector numbers,
 * which count from the sector after the header, start with it. AddStream only keeps further
 * streams in memory. Commit, called once at the end, appends those streams, then the mini stream
 * and its table, the FAT and DIFAT, and the directory, in that order. It then seeks back to fill
 * in the header, closes the file and calls Temp.Commit.
 */
#include "CompoundFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "CompoundFileFormat.h"
#include "XlsWorkbook.h"

namespace {

using namespace CompoundFileFormat;

constexpr std::uint32_t SectorSize = 512;
// The number of 32-bit sector numbers in one FAT, mini-FAT or DIFAT sector: 128.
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
    // Rounds up: CeilDiv(513, 512) is 2 and CeilDiv(0, 512) is 0.
    return static_cast<std::uint32_t>((value + by - 1) / by);
}

constexpr std::uint32_t MiniSectorSize = 64;

// The FAT must cover its own sectors, the DIFAT sectors and the rest too, so its size is
// found by growing it until it stops changing.
void CountTableSectors(std::uint32_t otherSectors, std::uint32_t& fat, std::uint32_t& difat)
{
    fat = 1;
    difat = 0;
    for (;;) {
        std::uint32_t total = otherSectors + fat + difat;
        std::uint32_t needFat = CeilDiv(total, EntriesPerSector);
        // Each DIFAT sector holds EntriesPerSector - 1 FAT sector numbers, and its last slot
        // chains to the next DIFAT sector. The header's HeaderFatSlots are used first. Take 300
        // other sectors, with a FAT that fits the header's slots: a fat of 1 gives 301 sectors and
        // 3 FAT sectors, 303 sectors still need 3, and the loop stops.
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
    // Names go in as little-endian UTF-16 over a zeroed entry, so the terminator is already there.
    // The length field counts it in bytes: "Workbook" gives 18.
    for (std::size_t i = 0; i < name.size(); ++i) Store16(entry + 2 * i, name[i]);
    Store16(entry + 64, static_cast<std::uint16_t>(2 * (name.size() + 1)));
    entry[66] = type;
    entry[67] = 1;  // black
    // Offsets 68 and 72 hold the left and right siblings and 76 the child. 116 holds the first
    // sector and 120 the size.
    Store32(entry + 68, NoStream);
    Store32(entry + 72, NoStream);
    Store32(entry + 76, child);
    Store32(entry + 116, start);
    Store32(entry + 120, size);
}

// The order of names in a storage's tree: shorter first, then by upper-case code units.
bool NameBefore(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return a.size() < b.size();
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto upper = [](char16_t c) {
            // Only a to z are folded, and code units are compared as numbers.
            return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
        };
        if (upper(a[i]) != upper(b[i]))
            return upper(a[i]) < upper(b[i]);
    }
    return false;
}

// Links the entries sorted[first, last) as a balanced tree below its middle, which is
// returned. Nodes on the deepest level of a tree that is not full are red, so every path
// passes the same number of black nodes.
std::uint32_t LinkTree(std::uint8_t* directory, const std::vector<std::uint32_t>& sorted,
                       std::size_t first, std::size_t last, int depth, int deepest, bool full)
{
    if (first >= last)
        return NoStream;
    const std::size_t middle = first + (last - first) / 2;
    std::uint8_t* entry = directory + EntrySize * sorted[middle];
    // The lower half of the sorted range hangs to the left of the middle and the upper half to the
    // right.
    Store32(entry + 68, LinkTree(directory, sorted, first, middle, depth + 1, deepest, full));
    Store32(entry + 72, LinkTree(directory, sorted, middle + 1, last, depth + 1, deepest, full));
    // Four names give deepest 2 and a tree that is not full. The root is the third name, with the
    // second and fourth as its children. The first name, alone on level 2, turns red, so both
    // paths below the root pass two black nodes.
    entry[67] = !full && depth == deepest ? 0 : 1;
    return sorted[middle];
}

}  // namespace

TCompoundFileWriter::TCompoundFileWriter(const std::string& path) : Temp(path)
{
    errno = 0;
    // The stream is written to Temp's temporary path, not to path itself.
    File = std::fopen(Temp.TemporaryPath().c_str(), "wb");
    if (!File)
        throw EXlsError("Cannot create the file \"" + path +
                        "\": " + std::strerror(errno ? errno : EIO) + ".");
    Buffer.resize(1 << 20);
    // The 1 MiB buffer is a member of the writer, so it stays valid until File is closed.
    std::setvbuf(File, Buffer.data(), _IOFBF, Buffer.size());
    TSector placeholder{};
    // A zero sector reserves room for the header, which Commit writes once the layout is known.
    // The workbook stream thus starts at file offset 512.
    Put(placeholder.data(), placeholder.size());
}

TCompoundFileWriter::~TCompoundFileWriter()
{
    if (File)
        std::fclose(File);
}

void TCompoundFileWriter::Fail(int error) const
{
    // An errno of 0 after a failed call is reported as EIO.
    throw EXlsError("Cannot write the file \"" + Temp.Target() +
                    "\": " + std::strerror(error ? error : EIO) + ".");
}

void TCompoundFileWriter::Put(const void* data, std::size_t size)
{
    errno = 0;
    // Empty writes are skipped, so the null data of an empty vector never reaches fwrite.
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
    // Only the workbook stream is limited here; AddStream checks the other streams.
    if (StreamSize + size > MaxStreamSize)
        throw EXlsError("The workbook is too large for an Excel 97 file.");
    Put(data, size);
    StreamSize += size;
}

void TCompoundFileWriter::Patch(std::uint64_t offset, const void* data, std::size_t size)
{
    if (offset + size > StreamSize)
        throw EXlsError("Internal error: a patch beyond the written stream.");
    // A stream offset is the file offset less the header sector. The position goes back to the end
    // afterwards, so later Writes append.
    Seek(SectorSize + offset);
    Put(data, size);
    Seek(SectorSize + StreamSize);
}

void TCompoundFileWriter::AddStream(std::u16string name, std::vector<std::uint8_t> bytes)
{
    // A name of 1 to 31 code units leaves room for the terminator in the entry's 64-byte name
    // field.
    if (bytes.size() > MaxStreamSize || name.empty() || name.size() > 31)
        throw EXlsError("Internal error: a stream the compound file cannot hold.");
    Extras.push_back({std::move(name), std::move(bytes), 0});
}

void TCompoundFileWriter::PutPadded(const std::vector<std::uint8_t>& bytes, std::uint32_t unit)
{
    Put(bytes.data(), bytes.size());
    // Adds a zero tail up to the next multiple of unit: 100 bytes with a unit of 64 get 28, and
    // 128 bytes get none.
    std::vector<std::uint8_t> tail((unit - bytes.size() % unit) % unit);
    Put(tail.data(), tail.size());
}

void TCompoundFileWriter::Commit()
{
    // A shorter workbook stream would belong in the mini stream; it is padded instead.
    if (StreamSize < MiniStreamCutoff) {
        std::vector<std::uint8_t> zeros(MiniStreamCutoff - StreamSize);
        // Padding through Write keeps StreamSize, and so the size in the directory, equal to the
        // bytes written.
        Write(zeros.data(), zeros.size());
    }
    std::uint32_t next = CeilDiv(StreamSize, SectorSize);
    std::vector<std::uint8_t> tail(std::uint64_t(next) * SectorSize - StreamSize);
    Put(tail.data(), tail.size());
    // Each chain is a start sector and a count of consecutive sectors, from which WriteTables
    // builds the FAT. The workbook occupies sectors 0 to next - 1.
    std::vector<TChain> chains{{0, next}};

    // The other streams: long ones in sectors of their own, short ones in the mini stream,
    // which itself is a chain of sectors.
    std::uint32_t miniSectors = 0;
    for (TExtraStream& extra : Extras) {
        if (extra.Bytes.empty()) {
            // An empty stream owns no sector.
            extra.Start = EndOfChain;
        } else if (extra.Bytes.size() >= MiniStreamCutoff) {
            extra.Start = next;
            const std::uint32_t count = CeilDiv(extra.Bytes.size(), SectorSize);
            chains.push_back({next, count});
            PutPadded(extra.Bytes, SectorSize);
            next += count;
        } else {
            // Small streams are numbered in 64-byte mini sectors from the mini stream's start, in
            // the order of Extras. The second loop writes them in that same order.
            extra.Start = miniSectors;
            miniSectors += CeilDiv(extra.Bytes.size(), MiniSectorSize);
        }
    }
    const std::uint32_t miniStart = miniSectors ? next : EndOfChain;
    const std::uint32_t miniBytes = miniSectors * MiniSectorSize;
    if (miniSectors) {
        std::uint64_t written = 0;
        for (const TExtraStream& extra : Extras)
            if (extra.Bytes.size() < MiniStreamCutoff) {
                PutPadded(extra.Bytes, MiniSectorSize);
                written += std::uint64_t(CeilDiv(extra.Bytes.size(), MiniSectorSize)) * MiniSectorSize;
            }
        // The mini stream is padded to whole sectors: 10 mini sectors make 640 bytes, which need 2
        // sectors, so 384 bytes of padding are added.
        std::vector<std::uint8_t> pad(std::uint64_t(CeilDiv(miniBytes, SectorSize)) * SectorSize -
                                      written);
        Put(pad.data(), pad.size());
        chains.push_back({next, CeilDiv(miniBytes, SectorSize)});
        next += CeilDiv(miniBytes, SectorSize);
    }
    // Four bytes per mini sector: 10 mini sectors need 40 bytes, which is one mini-FAT sector.
    const std::uint32_t miniFatSectors = CeilDiv(std::uint64_t(miniSectors) * 4, SectorSize);
    const std::uint32_t miniFatStart = miniFatSectors ? next : EndOfChain;
    if (miniFatSectors) {
        WriteMiniFat(miniFatSectors);
        chains.push_back({next, miniFatSectors});
        next += miniFatSectors;
    }

    // The directory holds the root, Workbook and one entry per extra stream.
    const std::uint32_t directorySectors = CeilDiv((2 + Extras.size()) * EntrySize, SectorSize);
    std::uint32_t fatSectors, difatSectors;
    // The tables go after everything written so far and before the directory, so the count covers
    // all of those sectors.
    CountTableSectors(next + directorySectors, fatSectors, difatSectors);
    const std::uint32_t fatStart = next;
    const std::uint32_t directory = fatStart + fatSectors + difatSectors;
    chains.push_back({directory, directorySectors});
    // WriteTables and then WriteDirectory append FAT, DIFAT and directory in file order, matching
    // the sector numbers computed above.
    WriteTables(chains, fatStart, fatSectors, difatSectors);
    WriteDirectory(directorySectors, miniStart, miniBytes);
    std::uint32_t firstDifat = difatSectors ? fatStart + fatSectors : EndOfChain;
    WriteHeader(fatStart, fatSectors, difatSectors, firstDifat, directory, miniFatStart,
                miniFatSectors);

    errno = 0;
    if (std::fflush(File) != 0)
        Fail(errno);
    // File is cleared before fclose, so the destructor never closes it a second time, even when
    // fclose fails. Temp.Commit is reached only when every write, the flush and the close have
    // succeeded.
    std::FILE* file = File;
    File = nullptr;
    errno = 0;
    if (std::fclose(file) != 0)
        Fail(errno);
    Temp.Commit();
}

void TCompoundFileWriter::WriteMiniFat(std::uint32_t sectors)
{
    // Mini sectors that no stream uses stay FreeSect. Each small stream's mini sectors are linked
    // one after another, and its last ends the chain.
    std::vector<std::uint32_t> table(std::uint64_t(sectors) * EntriesPerSector, FreeSect);
    for (const TExtraStream& extra : Extras) {
        if (extra.Bytes.size() >= MiniStreamCutoff)
            continue;
        const std::uint32_t count = CeilDiv(extra.Bytes.size(), MiniSectorSize);
        for (std::uint32_t i = 0; i < count; ++i)
            table[extra.Start + i] = i + 1 == count ? EndOfChain : extra.Start + i + 1;
    }
    TSector sector;
    for (std::uint32_t s = 0; s < sectors; ++s) {
        for (std::uint32_t i = 0; i < EntriesPerSector; ++i)
            Store32(sector.data() + 4 * i, table[s * EntriesPerSector + i]);
        Put(sector.data(), sector.size());
    }
}

void TCompoundFileWriter::WriteTables(const std::vector<TChain>& chains, std::uint32_t fatStart,
                                      std::uint32_t fatSectors, std::uint32_t difatSectors)
{
    const std::uint32_t difatStart = fatStart + fatSectors;
    const std::uint32_t tablesEnd = difatStart + difatSectors;
    // A sector in a chain points to the next one, and the last ends the chain. Sectors of the
    // tables are marked by kind, and the rest, up to the FAT's capacity, are free.
    auto entry = [&](std::uint32_t sector) -> std::uint32_t {
        for (const TChain& chain : chains)
            if (sector >= chain.Start && sector < chain.Start + chain.Count)
                return sector + 1 == chain.Start + chain.Count ? EndOfChain : sector + 1;
        if (sector >= fatStart && sector < difatStart)
            return FatSect;
        if (sector >= difatStart && sector < tablesEnd)
            return DifSect;
        return FreeSect;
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
            // The header lists the first HeaderFatSlots FAT sectors, so DIFAT sector d starts at
            // FAT sector HeaderFatSlots + d * 127.
            std::uint32_t fat = HeaderFatSlots + d * (EntriesPerSector - 1) + i;
            Store32(sector.data() + 4 * i, fat < fatSectors ? fatStart + fat : FreeSect);
        }
        std::uint32_t next = d + 1 < difatSectors ? difatStart + d + 1 : EndOfChain;
        Store32(sector.data() + SectorSize - 4, next);
        Put(sector.data(), sector.size());
    }
}

void TCompoundFileWriter::WriteDirectory(std::uint32_t sectors, std::uint32_t miniStart,
                                         std::uint32_t miniBytes)
{
    std::vector<std::uint8_t> directory(std::uint64_t(sectors) * SectorSize, 0);
    // Every slot, used or not, starts with no siblings and no child. Unused slots stay zero
    // otherwise.
    for (std::uint32_t i = 0; i < sectors * (SectorSize / EntrySize); ++i) {
        std::uint8_t* unused = directory.data() + EntrySize * i;
        Store32(unused + 68, NoStream);
        Store32(unused + 72, NoStream);
        Store32(unused + 76, NoStream);
    }
    PutDirectoryEntry(directory.data() + EntrySize, u"Workbook", StreamEntry, NoStream, 0,
                      static_cast<std::uint32_t>(StreamSize));
    // Entry 0 is the root and entry 1 the workbook; extra i is entry 2 + i.
    std::vector<std::uint32_t> sorted{1};
    for (std::size_t i = 0; i < Extras.size(); ++i) {
        const TExtraStream& extra = Extras[i];
        PutDirectoryEntry(directory.data() + EntrySize * (2 + i), extra.Name, StreamEntry,
                          NoStream, extra.Start, static_cast<std::uint32_t>(extra.Bytes.size()));
        sorted.push_back(static_cast<std::uint32_t>(2 + i));
    }
    const auto name = [&](std::uint32_t at) {
        return at == 1 ? std::u16string_view(u"Workbook")
                       : std::u16string_view(Extras[at - 2].Name);
    };
    std::sort(sorted.begin(), sorted.end(),
              [&](std::uint32_t a, std::uint32_t b) { return NameBefore(name(a), name(b)); });
    int deepest = 0;
    while ((std::size_t(2) << deepest) - 1 < sorted.size()) ++deepest;
    const bool full = (std::size_t(2) << deepest) - 1 == sorted.size();
    const std::uint32_t top = LinkTree(directory.data(), sorted, 0, sorted.size(), 0, deepest, full);
    // The root's start and size describe the mini stream; without one they are EndOfChain and 0.
    PutDirectoryEntry(directory.data(), u"Root Entry", RootEntry, top, miniStart, miniBytes);
    Put(directory.data(), directory.size());
}

void TCompoundFileWriter::WriteHeader(std::uint32_t fatStart, std::uint32_t fatSectors,
                                      std::uint32_t difatSectors, std::uint32_t firstDifat,
                                      std::uint32_t directorySector, std::uint32_t miniFatStart,
                                      std::uint32_t miniFatSectors)
{
    // The header holds the format's signature first. Then come the version and byte-order fields
    // at 24 to 28, the sector shifts at 30 and 32, and the counts and first sectors from 44 on.
    static const std::uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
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
    Store32(&header[60], miniFatStart);
    Store32(&header[64], miniFatSectors);
    Store32(&header[68], firstDifat);
    Store32(&header[72], difatSectors);
    for (std::uint32_t i = 0; i < HeaderFatSlots; ++i)
        Store32(&header[76 + 4 * i], i < fatSectors ? fatStart + i : FreeSect);
    // The header overwrites the reserved first sector last, when all of its numbers are known.
    Seek(0);
    Put(header.data(), header.size());
}
