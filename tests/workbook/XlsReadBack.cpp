/*
 * Runs external Python reader scripts over files the tests wrote and parses what they print as
 * JSON, and checks a compound file's container with a parser of its own. RunDump is the single
 * path to the scripts: it builds a shell command from single-quoted arguments, collects standard
 * output through popen, and sends standard error to a side file that it reads and deletes. If the
 * script exits with a nonzero status, RunDump records a test failure and throws. BiffRecords
 * splits an extracted stream into records. InspectCompoundFile hands the file's bytes to
 * TCompoundInspector, which adds each broken rule to TCompoundLayout::Problems instead of
 * stopping, and gives up early only when the FAT cannot be found.
 */
#include "XlsReadBack.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "LocalFiles.h"

namespace {

// Builds a single-quoted POSIX shell word: each embedded quote closes the quoting, adds an escaped
// quote and reopens it, so it's becomes 'it'\''s'.
std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs a reader script with the arguments and returns what it printed; a failure fails the
// test.
std::string RunDump(const std::string& script, const std::string& arguments,
                    const std::string& errorFile)
{
    // The arguments are pasted in as given, so callers must quote any path themselves. Standard
    // error goes to its own file so that standard output stays pure JSON.
    std::string command =
        "/usr/bin/python3 " + Quoted(script) + " " + arguments + " 2>" + Quoted(errorFile);
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run " + command);
    std::string output;
    char chunk[65536];
    // Reads until fread returns 0, so any amount of output is kept whole.
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        output.append(chunk, got);
    // pclose gives the wait status, so a nonzero exit code and a death by signal both count as
    // failure.
    int status = pclose(pipe);
    // The error text is read before the file is removed; when the file is missing, the text is
    // empty.
    std::string errors = ReadFileBytes(errorFile).value_or("");
    std::remove(errorFile.c_str());
    if (status != 0) {
        // The failure message carries the script's standard error, and the throw ends the caller,
        // because there is no output worth parsing.
        ADD_FAILURE() << script << " failed (" << status << "):\n" << errors;
        throw std::runtime_error(script + " failed");
    }
    return output;
}

nlohmann::json Dump(const std::string& path, const std::string& extra)
{
    // The error file is named after the workbook plus ".stderr". `extra` is appended right after
    // the quoted path, so it must start with a space.
    return nlohmann::json::parse(RunDump(XLS_DUMP_SCRIPT, Quoted(path) + extra, path + ".stderr"));
}

}  // namespace

nlohmann::json RunJsonReader(const std::string& script, const std::string& path)
{
    return nlohmann::json::parse(RunDump(script, Quoted(path), path + ".stderr"));
}

nlohmann::json ReadXlsBack(const std::string& path)
{
    return Dump(path, "");
}

nlohmann::json ReadXlsBack(const std::string& path, int firstRow)
{
    // For example, firstRow 59999 gives the arguments "'<path>' --rows-from 59999".
    return Dump(path, " --rows-from " + std::to_string(firstRow));
}

std::string ReadWorkbookStreamBack(const std::string& path)
{
    // In this mode the script writes the stream to a side file and its standard output is
    // discarded. The side file is removed after reading, and a missing file yields an empty
    // string.
    std::string out = path + ".stream";
    RunDump(XLS_DUMP_SCRIPT, "--extract-stream " + Quoted(path) + " " + Quoted(out),
            path + ".stderr");
    std::string stream = ReadFileBytes(out).value_or("");
    std::remove(out.c_str());
    return stream;
}

std::vector<std::pair<std::uint16_t, std::string>> BiffRecords(const std::string& stream,
                                                               std::size_t offset)
{
    std::vector<std::pair<std::uint16_t, std::string>> records;
    auto u16 = [&](std::size_t at) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(stream[at]) |
                                          static_cast<unsigned char>(stream[at + 1]) << 8);
    };
    // Each record is a 4-byte header (type, then length, both little-endian) followed by its data.
    // The loop ends when no full header remains or after an EOF record, which is included. For
    // example, 09 08 10 00 plus 16 bytes gives type 0x0809, length 16 and a next offset of 20.
    // substr clamps data that would run past the end.
    while (offset + 4 <= stream.size()) {
        std::uint16_t type = u16(offset), length = u16(offset + 2);
        records.emplace_back(type, stream.substr(offset + 4, length));
        offset += 4 + length;
        if (type == 0x000A)
            break;
    }
    return records;
}

namespace {

// Markers that FAT entries hold in place of a next-sector number.
constexpr std::uint32_t FreeSect = 0xFFFFFFFF, EndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t FatSect = 0xFFFFFFFD, DifSect = 0xFFFFFFFC;

// Holds references to the bytes and the layout, so both must outlive it. Sectors leaves out the
// 512-byte header, which is why the caller requires at least 1024 bytes in whole sectors. Owners
// counts, for each sector, how many structures claim it.
class TCompoundInspector {
public:
    TCompoundInspector(const std::string& bytes, TCompoundLayout& layout)
        : Bytes(bytes), Layout(layout), Sectors(bytes.size() / 512 - 1), Owners(Sectors, 0)
    {
    }

    void Run()
    {
        // The header is checked first, then the DIFAT, then the FAT. If either table cannot be
        // read, the later checks would index outside the FAT, so Run stops there.
        CheckHeader();
        if (!ReadFatSectorList() || !ReadFat())
            return;
        for (std::uint32_t s : FatList)
            Expect(Fat[s] == FatSect, "FAT sector " + std::to_string(s) + " is not marked");
        for (std::uint32_t s : DifatList)
            Expect(Fat[s] == DifSect, "DIFAT sector " + std::to_string(s) + " is not marked");
        // Header word 48 is the first directory sector.
        std::vector<std::uint32_t> directory = Chain(U32(48), "directory");
        if (!directory.empty())
            CheckDirectory(directory);
        // Owners now covers the FAT, DIFAT, directory and Workbook sectors, so any other data,
        // such as a mini stream, shows up as "neither used nor free".
        for (std::uint32_t s = 0; s < Fat.size(); ++s) {
            if (s < Sectors && Owners[s] > 1)
                Fail("sector " + std::to_string(s) + " is used twice");
            // The last FAT sector may list entries past the end of the file: with 300 sectors, 3
            // FAT sectors give 384 entries, and the 84 past the end must be FreeSect.
            if ((s >= Sectors || Owners[s] == 0) && Fat[s] != FreeSect)
                Fail("sector " + std::to_string(s) + " is neither used nor free");
        }
    }

private:
    std::uint32_t U16(std::size_t at) const
    {
        return static_cast<unsigned char>(Bytes[at]) | static_cast<unsigned char>(Bytes[at + 1])
                                                           << 8;
    }
    // U16 returns a 32-bit value, so the shift by 16 keeps the high half.
    std::uint32_t U32(std::size_t at) const { return U16(at) | U16(at + 2) << 16; }
    // Sector n begins at byte 512·(n+1), right after the header.
    std::size_t SectorOffset(std::uint32_t sector) const { return 512 + 512 * std::size_t(sector); }
    void Fail(const std::string& problem) { Layout.Problems.push_back(problem); }
    void Expect(bool ok, const std::string& problem)
    {
        if (!ok)
            Fail(problem);
    }

    // Accepts only version 3 with 512-byte sectors and no mini FAT. The sector counts are stored
    // even when other checks fail.
    void CheckHeader()
    {
        Expect(Bytes.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") == 0, "no signature");
        for (std::size_t at = 8; at < 24; ++at) Expect(Bytes[at] == 0, "header CLSID not zero");
        Expect(U16(24) == 0x3E && U16(26) == 3, "not version 3");
        Expect(U16(28) == 0xFFFE, "not little-endian");
        Expect(U16(30) == 9 && U16(32) == 6, "sector sizes not 512 and 64");
        Expect(U32(40) == 0, "directory sector count not 0");
        Expect(U32(56) == 4096, "mini stream cut-off not 4096");
        Expect(U32(60) == EndOfChain && U32(64) == 0, "a mini FAT exists");
        Layout.FatSectors = U32(44);
        Layout.DifatSectors = U32(72);
    }

    bool ReadFatSectorList()
    {
        const std::uint32_t fatCount = Layout.FatSectors;
        // The header holds the first 109 FAT sector numbers, and every slot past the FAT count
        // must be free.
        for (std::uint32_t i = 0; i < 109; ++i) {
            std::uint32_t value = U32(76 + 4 * i);
            if (i < fatCount)
                FatList.push_back(value);
            else
                Expect(value == FreeSect, "header DIFAT slot " + std::to_string(i) + " not free");
        }
        std::uint32_t next = U32(68);
        Expect(Layout.DifatSectors > 0 || next == EndOfChain, "first DIFAT sector set");
        // Each DIFAT sector lists 127 more FAT sectors and ends with the next DIFAT sector. Slot i
        // of DIFAT sector k is FAT number 109+127k+i, so with 200 FAT sectors, only i < 91 of the
        // first DIFAT sector is in use.
        for (std::uint32_t k = 0; k < Layout.DifatSectors; ++k) {
            // A sector number outside the file would make SectorOffset read past the bytes, so the
            // walk stops.
            if (next >= Sectors) {
                Fail("DIFAT chain leaves the file");
                return false;
            }
            DifatList.push_back(next);
            for (std::uint32_t i = 0; i < 127; ++i) {
                std::uint32_t value = U32(SectorOffset(next) + 4 * i);
                if (109 + 127 * k + i < fatCount)
                    FatList.push_back(value);
                else
                    Expect(value == FreeSect, "DIFAT slot not free");
            }
            next = U32(SectorOffset(next) + 508);
        }
        Expect(next == EndOfChain, "DIFAT chain does not end");
        return true;
    }

    // Each FAT sector gives 128 entries. Owners is counted only after the FAT is known to cover
    // every sector, because Run returns before using it otherwise.
    bool ReadFat()
    {
        for (std::uint32_t s : FatList) {
            if (s >= Sectors) {
                Fail("FAT sector beyond the file");
                return false;
            }
            for (std::uint32_t i = 0; i < 128; ++i) Fat.push_back(U32(SectorOffset(s) + 4 * i));
        }
        if (Fat.size() < Sectors) {
            Fail("the FAT does not cover the file");
            return false;
        }
        for (std::uint32_t s : FatList) ++Owners[s];
        for (std::uint32_t s : DifatList) ++Owners[s];
        return true;
    }

    // Follows FAT links until EndOfChain and claims each sector in Owners. A sector outside the
    // file, or more steps than there are sectors (which is what a cycle produces), empties the
    // result. Sectors already claimed stay counted. A start of EndOfChain gives an empty chain
    // with no problem.
    std::vector<std::uint32_t> Chain(std::uint32_t start, const std::string& name)
    {
        std::vector<std::uint32_t> sectors;
        for (std::uint32_t s = start; s != EndOfChain; s = Fat[s]) {
            if (s >= Sectors || sectors.size() > Sectors) {
                Fail(name + " chain broken");
                return {};
            }
            sectors.push_back(s);
            ++Owners[s];
        }
        return sectors;
    }

    // The word at +64 is the name length in bytes, counting the terminator. Only the low byte of
    // each UTF-16 unit is kept, so only ASCII names can match. "Workbook" has length 18, which
    // gives 8 characters.
    std::string EntryName(std::size_t at) const
    {
        std::string name;
        for (std::uint32_t i = 0; i + 2 < U16(at + 64); i += 2)
            name += static_cast<char>(U16(at + i));
        return name;
    }

    // Expects entry 0 to be the root, with its only child being entry 1, "Workbook", which has no
    // siblings or children. Every other entry must be empty: 0xFF in its three link words, zero
    // elsewhere.
    void CheckDirectory(const std::vector<std::uint32_t>& directory)
    {
        std::vector<std::size_t> entries;
        for (std::uint32_t s : directory) {
            // A 512-byte sector holds four 128-byte entries.
            for (std::size_t i = 0; i < 4; ++i) entries.push_back(SectorOffset(s) + 128 * i);
        }
        const std::size_t root = entries[0], stream = entries[1];
        Expect(EntryName(root) == "Root Entry" && Bytes[root + 66] == 5, "no root entry");
        Expect(U32(root + 76) == 1, "root's child is not entry 1");
        Expect(U32(root + 116) == EndOfChain && U32(root + 120) == 0, "root has a mini stream");
        for (std::size_t at = root + 80; at < root + 96; ++at)
            Expect(Bytes[at] == 0, "root CLSID not zero");
        Expect(EntryName(stream) == "Workbook" && Bytes[stream + 66] == 2, "no Workbook entry");
        for (std::size_t field : {68, 72, 76})
            Expect(U32(stream + field) == 0xFFFFFFFF, "Workbook has relatives");
        // The size is read as 64 bits from two words.
        Layout.StreamSize = U32(stream + 120) | std::uint64_t(U32(stream + 124)) << 32;
        Expect(Layout.StreamSize >= 4096, "Workbook stream shorter than the cut-off");
        std::size_t length = Chain(U32(stream + 116), "Workbook").size();
        // The chain must match the size rounded up to whole sectors: 7,600,000 bytes need 14,844
        // sectors.
        Expect(length == (Layout.StreamSize + 511) / 512, "Workbook chain length");
        for (std::size_t e = 2; e < entries.size(); ++e) {
            for (std::size_t i = 0; i < 128; ++i) {
                bool id = i >= 68 && i < 80;
                Expect(static_cast<unsigned char>(Bytes[entries[e] + i]) == (id ? 0xFF : 0),
                       "unused directory entry not empty");
            }
        }
    }

    const std::string& Bytes;
    TCompoundLayout& Layout;
    const std::uint32_t Sectors;
    std::vector<int> Owners;
    std::vector<std::uint32_t> FatList, DifatList, Fat;
};

}  // namespace

// A file too short or not made of whole sectors gets this one problem, and the inspector is not
// run, since its offsets would fall outside the bytes.
TCompoundLayout InspectCompoundFile(const std::string& path)
{
    TCompoundLayout layout;
    std::optional<std::string> bytes = ReadFileBytes(path);
    if (!bytes || bytes->size() < 1024 || bytes->size() % 512 != 0) {
        layout.Problems.push_back("not a whole number of sectors");
        return layout;
    }
    TCompoundInspector(*bytes, layout).Run();
    return layout;
}
