/*
 * Opens a compound file, checks its header, and loads the whole FAT and the directory in the
 * constructor; after that it reads streams from the root storage on request. Every other call
 * relies on a constructor that succeeded. ReadHeader sets the sector shift and the sector count
 * that ReadFat, Chain and SectorOffset use, and ReadDirectory makes sure entry 0 is the root.
 * ReadStream finds a name by walking the root's child tree through RootChildren. It then reads
 * whole sectors through the FAT (ReadRegular), or 64-byte mini sectors cut out of the root entry's
 * stream (ReadMini). Every chain is followed through Chain, which bounds sector numbers and stops
 * at cycles.
 */
#include "CompoundFileReader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "BoundedFile.h"
#include "CompoundFileFormat.h"

namespace {

using namespace CompoundFileFormat;

// The mini sector size that ReadHeader requires, since a mini sector shift of 6 gives 64 bytes.
constexpr std::uint32_t MiniSectorSize = 64;
// Far beyond any workbook of 65,536 rows, and still a size whose tables fit in memory.
constexpr std::uint64_t MaxWorkbookBytes = std::uint64_t(1) << 30;

// Little-endian, as every number in a compound file is; callers pass pointers into buffers that
// are already filled.
std::uint16_t Get16(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

std::uint32_t Get32(const std::uint8_t* at)
{
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

// Rounds up, e.g. CeilDiv(1025, 512) = 3. The value plus `by` must not overflow, which holds for
// sizes limited by MaxWorkbookBytes.
std::uint64_t CeilDiv(std::uint64_t value, std::uint64_t by)
{
    return (value + by - 1) / by;
}

char16_t UpperAscii(char16_t c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// Only a-z are folded, so non-ASCII letters must match exactly; strings of different length never
// match.
bool SameName(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return UpperAscii(x) == UpperAscii(y); });
}

}  // namespace

void ThrowXlsNotWorkbook(const std::string& path)
{
    throw EXlsError("文件 " + path + " 不是 Excel 97 工作簿。");
}

void ThrowXlsDamaged(const std::string& path, const std::string& reason)
{
    throw EXlsError("文件 " + path + " 已损坏（" + reason + "），无法读取。");
}

TCompoundFileReader::TCompoundFileReader(const std::string& path) : Path(path)
{
    // A user's workbook is outside input: a FIFO would block the open, a device would read
    // without end.
    int fd = -1;
    // The descriptor is opened only after the path has been checked to be a regular file no larger
    // than the limit; Missing carries errno, the other statuses their own wording.
    const TBoundedFile checked = OpenBoundedFile(path, MaxWorkbookBytes, fd);
    if (!checked.Ok()) {
        const std::string reason = checked.Status == TBoundedFile::TStatus::Missing
                                       ? std::strerror(checked.Error)
                                       : BoundedFileReason(checked, MaxWorkbookBytes);
        throw EXlsError("无法打开文件 " + path + "：" + reason + "。");
    }
    // On success the FILE owns fd; on failure fd is still ours and must be closed here.
    File = fdopen(fd, "rb");
    if (!File) {
        const int error = errno ? errno : EIO;
        close(fd);
        throw EXlsError("无法打开文件 " + path + "：" + std::strerror(error) + "。");
    }
    // Measures the file once. Every later bound check (ReadAt, SectorCount) compares against
    // FileSize rather than asking the file again.
    if (fseeko(File, 0, SEEK_END) != 0 || ftello(File) < 0) {
        int error = errno ? errno : EIO;
        std::fclose(File);
        File = nullptr;
        throw EXlsError("无法读取文件 " + path + "：" + std::strerror(error) + "。");
    }
    FileSize = static_cast<std::uint64_t>(ftello(File));
    // A constructor that throws never runs the destructor, so the FILE is closed here before the
    // exception goes on.
    try {
        std::vector<std::uint8_t> header;
        ReadHeader(header);
        ReadFat(header);
        // Header offset 60 is the first mini FAT sector, kept for ReadMini; offset 48 is the first
        // directory sector.
        FirstMiniFat = Get32(&header[60]);
        ReadDirectory(Get32(&header[48]));
    } catch (...) {
        std::fclose(File);
        File = nullptr;
        throw;
    }
}

TCompoundFileReader::~TCompoundFileReader()
{
    if (File)
        std::fclose(File);
}

void TCompoundFileReader::Damaged(const std::string& reason) const
{
    ThrowXlsDamaged(Path, reason);
}

// Compares size against FileSize - offset instead of offset + size, so a huge sector number cannot
// wrap the sum and pass the check.
void TCompoundFileReader::ReadAt(std::uint64_t offset, void* into, std::size_t size) const
{
    if (offset > FileSize || size > FileSize - offset)
        Damaged("文件被截断");
    // Cleared first so that a short read that leaves errno untouched reports EIO rather than an
    // old error.
    errno = 0;
    if (fseeko(File, static_cast<off_t>(offset), SEEK_SET) != 0 ||
        std::fread(into, 1, size, File) != size)
        throw EXlsError("无法读取文件 " + Path + "：" + std::strerror(errno ? errno : EIO) + "。");
}

// The header takes the first sector's room, so sector n starts at (n + 1) sectors: sector 0 at 512
// with shift 9, at 4096 with shift 12.
std::uint64_t TCompoundFileReader::SectorOffset(std::uint32_t sector) const
{
    return (static_cast<std::uint64_t>(sector) + 1) << SectorShift;
}

void TCompoundFileReader::ReadHeader(std::vector<std::uint8_t>& header)
{
    static const std::uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    // The signature is checked before any length test on the rest of the header, so a short
    // non-compound file is reported as not a workbook rather than as damaged.
    header.assign(512, 0);
    if (FileSize < sizeof signature)
        ThrowXlsNotWorkbook(Path);
    ReadAt(0, header.data(), sizeof signature);
    if (std::memcmp(header.data(), signature, sizeof signature) != 0)
        ThrowXlsNotWorkbook(Path);
    if (FileSize < header.size())
        Damaged("文件头不完整");
    ReadAt(0, header.data(), header.size());

    // Offsets 28, 30 and 32 are the byte-order mark, the sector shift and the mini sector shift;
    // only 512- and 4096-byte sectors are accepted.
    SectorShift = Get16(&header[30]);
    if (Get16(&header[28]) != 0xFFFE || (SectorShift != 9 && SectorShift != 12) ||
        Get16(&header[32]) != 6)
        Damaged("文件头无效");
    const std::uint64_t sectorSize = std::uint64_t(1) << SectorShift;
    // The sectors after the header, a final partial one included. E.g. FileSize 1300 with 512-byte
    // sectors gives CeilDiv(788, 512) = 2.
    const std::uint64_t sectors =
        FileSize > sectorSize ? CeilDiv(FileSize - sectorSize, sectorSize) : 0;
    // Sector numbers from 0xFFFFFFFA up are markers, never sectors.
    SectorCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(sectors, 0xFFFFFFFA));
}

void TCompoundFileReader::ReadFat(const std::vector<std::uint8_t>& header)
{
    // Header offset 44 is the number of FAT sectors. No valid file has more of them than it has
    // sectors, so a larger count is refused before anything is allocated.
    const std::uint32_t fatSectors = Get32(&header[44]);
    if (fatSectors > SectorCount)
        Damaged("分配表大小超出文件");
    const std::uint32_t sectorSize = 1u << SectorShift;
    const std::uint32_t perSector = sectorSize / 4;

    std::vector<std::uint32_t> fatAt;
    // The header holds up to 109 FAT sector numbers at offset 76; the rest come from the DIFAT
    // chain that starts at offset 68.
    for (std::uint32_t i = 0; i < std::min(fatSectors, HeaderFatSlots); ++i)
        fatAt.push_back(Get32(&header[76 + 4 * i]));
    std::vector<std::uint8_t> sector(sectorSize);
    std::vector<bool> seen(SectorCount);
    for (std::uint32_t difat = Get32(&header[68]); fatAt.size() < fatSectors;) {
        if (difat >= SectorCount)
            Damaged("主分配表不完整");
        if (seen[difat])
            Damaged("主分配表成环");
        seen[difat] = true;
        ReadAt(SectorOffset(difat), sector.data(), sectorSize);
        // Each DIFAT sector gives perSector - 1 entries (127 with 512-byte sectors); its last four
        // bytes link to the next DIFAT sector.
        for (std::uint32_t i = 0; i + 1 < perSector && fatAt.size() < fatSectors; ++i)
            fatAt.push_back(Get32(&sector[4 * i]));
        difat = Get32(&sector[sectorSize - 4]);
    }

    // fatSectors * perSector entries, e.g. 3 FAT sectors of 512 bytes give 384 entries, one per
    // sector number.
    Fat.resize(std::size_t(fatSectors) * perSector);
    for (std::uint32_t i = 0; i < fatSectors; ++i) {
        if (fatAt[i] >= SectorCount)
            Damaged("分配表的扇区编号超出范围");
        ReadAt(SectorOffset(fatAt[i]), sector.data(), sectorSize);
        for (std::uint32_t k = 0; k < perSector; ++k)
            Fat[i * perSector + k] = Get32(&sector[4 * k]);
    }
}

std::vector<std::uint32_t> TCompoundFileReader::Chain(std::uint32_t start,
                                                      const std::vector<std::uint32_t>& table,
                                                      std::uint64_t limit,
                                                      std::optional<std::uint64_t> count) const
{
    std::vector<std::uint32_t> sectors;
    // Sector numbers must lie below both the table size and the limit; that bound also makes
    // table[sector] a valid index for the next step.
    std::vector<bool> seen(std::min<std::uint64_t>(table.size(), limit));
    // With a count, the walk stops once that many sectors are collected, without looking at what
    // follows. A count of 0 returns nothing and never reads start.
    for (std::uint32_t sector = start; !count || sectors.size() < *count; sector = table[sector]) {
        // Only an unbounded walk may end at EndOfChain; a counted one that ends early means the
        // directory's size is wrong.
        if (sector == EndOfChain) {
            if (count)
                Damaged("数据流比目录所记的短");
            break;
        }
        if (sector >= seen.size())
            Damaged("扇区编号超出范围");
        if (seen[sector])
            Damaged("扇区链成环");
        seen[sector] = true;
        sectors.push_back(sector);
    }
    return sectors;
}

void TCompoundFileReader::ReadDirectory(std::uint32_t first)
{
    const std::size_t sectorSize = std::size_t(1) << SectorShift;
    std::vector<std::uint8_t> bytes;
    // The directory chain has no length in the header, so it is read to EndOfChain, and every
    // whole 128-byte entry in it is parsed.
    for (std::uint32_t sector : Chain(first, Fat, SectorCount, std::nullopt)) {
        bytes.resize(bytes.size() + sectorSize);
        ReadAt(SectorOffset(sector), bytes.data() + bytes.size() - sectorSize, sectorSize);
    }
    for (std::size_t at = 0; at + EntrySize <= bytes.size(); at += EntrySize) {
        const std::uint8_t* raw = &bytes[at];
        TEntry entry;
        const std::uint16_t nameBytes = Get16(raw + 64);
        // The stored length is in bytes and includes the terminating null, so 14 bytes give 6
        // characters; odd or out-of-range lengths leave the name empty.
        if (nameBytes >= 2 && nameBytes <= 64 && nameBytes % 2 == 0) {
            for (std::size_t i = 0; i + 1 < nameBytes / 2u; ++i)
                entry.Name.push_back(static_cast<char16_t>(Get16(raw + 2 * i)));
        }
        // Type is at byte 66, the left, right and child links at 68, 72 and 76, the start sector
        // at 116 and the size at 120.
        entry.Type = raw[66];
        entry.Left = Get32(raw + 68);
        entry.Right = Get32(raw + 72);
        entry.Child = Get32(raw + 76);
        entry.Start = Get32(raw + 116);
        entry.Size = Get32(raw + 120);
        // Version 3 files may hold rubbish in the high half of the size.
        if (SectorShift == 12)
            entry.Size |= static_cast<std::uint64_t>(Get32(raw + 124)) << 32;
        Entries.push_back(std::move(entry));
    }
    // Every later lookup starts at Entries[0].Child, so the first entry must exist and be the
    // root.
    if (Entries.empty() || Entries[0].Type != RootEntry)
        Damaged("目录无效");
}

std::vector<std::uint8_t> TCompoundFileReader::ReadRegular(std::uint32_t start,
                                                           std::uint64_t size) const
{
    const std::uint64_t sectorSize = std::uint64_t(1) << SectorShift;
    // Checked before the vector is allocated, so a forged size larger than the file cannot cause a
    // huge allocation.
    if (size > std::uint64_t(SectorCount) * sectorSize)
        Damaged("数据流大小超出文件");
    const std::vector<std::uint32_t> sectors =
        Chain(start, Fat, SectorCount, CeilDiv(size, sectorSize));
    std::vector<std::uint8_t> bytes(size);
    // Runs of consecutive sectors are read at once.
    for (std::size_t i = 0; i < sectors.size();) {
        // E.g. sectors 5, 6, 7, 10 give one read of three sectors and one of one. The last read is
        // cut to size - at, so a partial final sector reads only the stream's bytes.
        std::size_t run = 1;
        while (i + run < sectors.size() && sectors[i + run] == sectors[i] + run) ++run;
        const std::uint64_t at = i * sectorSize;
        ReadAt(SectorOffset(sectors[i]), bytes.data() + at, std::min(run * sectorSize, size - at));
        i += run;
    }
    return bytes;
}

std::vector<std::uint8_t> TCompoundFileReader::ReadMini(std::uint32_t start,
                                                        std::uint64_t size) const
{
    const std::uint32_t sectorSize = 1u << SectorShift;
    std::vector<std::uint32_t> miniFat;
    std::vector<std::uint8_t> sector(sectorSize);
    // The mini FAT is a regular FAT chain; it is read again on each call, and its entries number
    // 64-byte mini sectors.
    for (std::uint32_t at : Chain(FirstMiniFat, Fat, SectorCount, std::nullopt)) {
        ReadAt(SectorOffset(at), sector.data(), sectorSize);
        for (std::uint32_t k = 0; k < sectorSize / 4; ++k) miniFat.push_back(Get32(&sector[4 * k]));
    }
    const TEntry& root = Entries[0];
    // The root entry's stream is the mini stream container. Its size limits which mini sector
    // numbers Chain accepts.
    const std::vector<std::uint8_t> container = ReadRegular(root.Start, root.Size);
    const std::vector<std::uint32_t> sectors = Chain(
        start, miniFat, CeilDiv(container.size(), MiniSectorSize), CeilDiv(size, MiniSectorSize));
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < sectors.size(); ++i) {
        const std::uint64_t from = std::uint64_t(sectors[i]) * MiniSectorSize;
        // The last mini sector may be partial: a 100-byte stream takes 64 bytes, then 36.
        const std::uint64_t take =
            std::min<std::uint64_t>(MiniSectorSize, size - i * MiniSectorSize);
        if (from + take > container.size())
            Damaged("小数据流超出范围");
        std::memcpy(bytes.data() + i * MiniSectorSize, container.data() + from, take);
    }
    return bytes;
}

std::vector<std::uint32_t> TCompoundFileReader::RootChildren() const
{
    std::vector<std::uint32_t> children;
    std::vector<bool> seen(Entries.size());
    // The root's children form a tree through the Left/Right links; an explicit stack walks it,
    // and seen refuses both cycles and an entry reached twice.
    std::vector<std::uint32_t> pending{Entries[0].Child};
    while (!pending.empty()) {
        const std::uint32_t at = pending.back();
        pending.pop_back();
        if (at == NoStream)
            continue;
        if (at >= Entries.size())
            Damaged("目录链接超出范围");
        if (seen[at])
            Damaged("目录成环");
        seen[at] = true;
        children.push_back(at);
        pending.push_back(Entries[at].Left);
        pending.push_back(Entries[at].Right);
    }
    return children;
}

std::optional<std::uint32_t> TCompoundFileReader::FindInRoot(std::u16string_view name) const
{
    for (std::uint32_t at : RootChildren())
        if (Entries[at].Type == StreamEntry && SameName(Entries[at].Name, name))
            return at;
    return std::nullopt;
}

std::vector<TCompoundFileReader::TRootEntry> TCompoundFileReader::RootEntries() const
{
    std::vector<TRootEntry> entries;
    for (std::uint32_t at : RootChildren())
        entries.push_back({Entries[at].Name, Entries[at].Type != StreamEntry});
    return entries;
}

std::optional<std::vector<std::uint8_t>> TCompoundFileReader::ReadStream(
    std::u16string_view name) const
{
    const std::optional<std::uint32_t> at = FindInRoot(name);
    if (!at)
        return std::nullopt;
    const TEntry& entry = Entries[*at];
    // Streams under 4096 bytes live in the mini stream, larger ones in regular sectors.
    if (entry.Size < MiniStreamCutoff)
        return ReadMini(entry.Start, entry.Size);
    return ReadRegular(entry.Start, entry.Size);
}
