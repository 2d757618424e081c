/*
 * Keeps an append-only journal beside a working copy so that each edit is on disk before the
 * caller goes on. Start writes a header to "<journal>.new", syncs it and renames it over any old
 * journal, then keeps the descriptor open. Append frames each entry with its length and CRC-32,
 * syncs it, and on a failed write truncates back to Size, the end of the last whole entry.
 * ReadJournal accepts a journal only when magic, version, checksum and the copy's current stat
 * identity all match, then decodes entries until the end of the file or the first torn, damaged or
 * unknown one, recording why in Stopped.
 */
#include "EditJournal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "ByteCodec.h"
#include "CommandCodec.h"
#include "ProjectCommand.h"

namespace {

// The first four bytes of every header body; ReadJournal rejects a journal whose body starts with
// anything else.
constexpr char Magic[4] = {'T', 'V', 'J', 'L'};
// ReadJournal reads only a journal whose header carries exactly this version.
constexpr std::uint32_t FormatVersion = 1;
// The kind byte that opens each entry's payload; the command's encoding follows it.
constexpr std::uint8_t CommandEntry = 1;
// An undo entry is this kind byte and nothing more.
constexpr std::uint8_t UndoEntry = 2;
// An entry larger than any command the program writes is damage, not data.
constexpr std::uint32_t MaxEntrySize = 1u << 30;
// Bounds the declared header size, checked before the body is read, and the length of the copy's
// name inside it.
constexpr std::size_t MaxHeaderSize = 8192;

// CRC-32 over the whole string, fed to zlib in chunks of at most 2^30 bytes; each call continues
// from the previous value, so chunking gives the same result as one call.
std::uint32_t Checksum(std::string_view bytes)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes at most a uInt at a time.
    while (!bytes.empty()) {
        auto part = static_cast<uInt>(std::min<std::size_t>(bytes.size(), 1u << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), part);
        bytes.remove_prefix(part);
    }
    return static_cast<std::uint32_t>(crc);
}

// The copy as the journal saw it; the defaulted == compares every field, so any change in device,
// inode, size, modification time or file name makes a journal stale.
struct TCopyIdentity {
    std::uint64_t Device = 0, Inode = 0, Size = 0;
    std::int64_t ModifiedNs = 0;
    std::string Name;
    friend bool operator==(const TCopyIdentity&, const TCopyIdentity&) = default;
};

// nullopt when stat fails, as for a missing copy; both Start and ReadJournal then refuse.
std::optional<TCopyIdentity> IdentityOf(const std::string& workingCopy)
{
    struct stat info {};
    if (stat(workingCopy.c_str(), &info) != 0)
        return std::nullopt;
    TCopyIdentity identity;
    identity.Device = static_cast<std::uint64_t>(info.st_dev);
    identity.Inode = static_cast<std::uint64_t>(info.st_ino);
    identity.Size = static_cast<std::uint64_t>(info.st_size);
    // Modification time in nanoseconds, e.g. 5 s and 7 ns give 5000000007.
    identity.ModifiedNs =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    // Only the final path component is kept, so the same file reached by another directory path
    // still matches.
    identity.Name = std::filesystem::path(workingCopy).filename().string();
    return identity;
}

// Body fields in exactly the order ReadJournal reads them back, then framed like an entry with the
// body's size and CRC in front.
std::string Header(const TCopyIdentity& identity, std::uint64_t generation)
{
    TByteWriter out;
    for (char c : Magic) out.U8(static_cast<std::uint8_t>(c));
    out.U32(FormatVersion);
    out.U64(generation);
    out.U64(identity.Device);
    out.U64(identity.Inode);
    out.U64(identity.Size);
    out.U64(static_cast<std::uint64_t>(identity.ModifiedNs));
    out.Text(identity.Name);
    std::string body = out.Take();
    TByteWriter framed;
    framed.U32(static_cast<std::uint32_t>(body.size()));
    framed.U32(Checksum(body));
    return framed.Take() + body;
}

// Eight bytes of size and CRC, then the payload; a one-byte undo payload becomes a 9-byte frame.
std::string Framed(const std::string& payload)
{
    TByteWriter frame;
    frame.U32(static_cast<std::uint32_t>(payload.size()));
    frame.U32(Checksum(payload));
    return frame.Take() + payload;
}

// Loops because write may take fewer bytes than asked, retrying on EINTR; fdatasync before
// returning is what lets Append promise the entry is on disk.
void WriteAll(int fd, const std::string& bytes, const std::string& path)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("无法写入日志 " + path + "：" + std::strerror(errno));
        done += static_cast<std::size_t>(n);
    }
    if (fdatasync(fd) != 0)
        throw std::runtime_error("无法写入日志 " + path + "：" + std::strerror(errno));
}

// Reads exactly size bytes; false at the end of the file before that.
bool ReadExactly(std::istream& in, std::string& bytes, std::size_t size)
{
    // Sized first so read can fill it; gcount tells how much actually arrived.
    bytes.resize(size);
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(in.gcount()) == size;
}

// A frame's length and checksum; false at a clean or torn end.
bool ReadFrame(std::istream& in, std::uint64_t left, std::string& payload, std::string& stopped)
{
    std::string head;
    // No bytes at all is a clean end and leaves stopped empty; a partial head means the last write
    // was cut off.
    if (!ReadExactly(in, head, 8)) {
        if (in.gcount() > 0)
            stopped = "最后一条记录不完整";
        return false;
    }
    TByteReader frame(head);
    std::uint32_t size = frame.U32(), crc = frame.U32();
    // A length past what remains in the file is a torn entry; MaxEntrySize keeps a damaged length
    // from sizing a huge buffer.
    if (size > MaxEntrySize || size > left - 8) {
        stopped = "最后一条记录不完整";
        return false;
    }
    if (!ReadExactly(in, payload, size) || Checksum(payload) != crc) {
        stopped = "记录校验失败";
        return false;
    }
    return true;
}

}  // namespace

std::string JournalPath(const std::string& workingCopy)
{
    return workingCopy + ".journal";
}

// The header goes to ".new" first, so an existing journal stays whole until the new header is
// synced; the descriptor stays valid after the rename and then refers to the journal.
std::unique_ptr<TEditJournal> TEditJournal::Start(const std::string& workingCopy,
                                                  std::uint64_t generation)
{
    auto identity = IdentityOf(workingCopy);
    if (!identity)
        throw std::runtime_error("工作副本 " + workingCopy + " 不存在，无法开始日志");
    std::string path = JournalPath(workingCopy), fresh = path + ".new";
    // O_TRUNC discards any ".new" left by an earlier failed start.
    int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("无法创建日志 " + fresh + "：" + std::strerror(errno));
    std::string header = Header(*identity, generation);
    try {
        WriteAll(fd, header, fresh);
        if (std::rename(fresh.c_str(), path.c_str()) != 0)
            throw std::runtime_error("无法创建日志 " + path + "：" + std::strerror(errno));
    } catch (...) {
        close(fd);
        unlink(fresh.c_str());
        throw;
    }
    // Size starts at the header's length, so a failed first append cuts back to the header alone.
    return std::unique_ptr<TEditJournal>(new TEditJournal(fd, generation, header.size()));
}

TEditJournal::~TEditJournal()
{
    close(Fd);
}

// Size grows only after WriteAll returns, so on failure the file is cut back to the last whole
// entry and the write position is moved there for the next append.
void TEditJournal::Append(const std::string& payload)
{
    std::string frame = Framed(payload);
    try {
        WriteAll(Fd, frame, "");
    } catch (...) {
        // A torn entry would hide every later one: cut it off.
        if (ftruncate(Fd, static_cast<off_t>(Size)) == 0)
            lseek(Fd, static_cast<off_t>(Size), SEEK_SET);
        throw;
    }
    // E.g. a 60-byte header followed by one undo entry gives Size 69.
    Size += frame.size();
}

// Kind byte, then the command's own encoding, which ReadJournal hands to DecodeCommand.
void TEditJournal::AppendCommand(const TProjectCommand& command)
{
    TByteWriter out;
    out.U8(CommandEntry);
    command.Encode(out);
    Append(out.Take());
}

void TEditJournal::AppendUndo()
{
    TByteWriter out;
    out.U8(UndoEntry);
    Append(out.Take());
}

// The copy's identity is taken now, so a journal is read only for the copy exactly as it is on
// disk.
std::unique_ptr<TJournalContent> ReadJournal(const std::string& workingCopy)
{
    auto identity = IdentityOf(workingCopy);
    std::string path = JournalPath(workingCopy);
    std::ifstream in(path, std::ios::binary);
    std::error_code error;
    std::uint64_t fileSize = std::filesystem::file_size(path, error);
    if (!identity || !in || error)
        return nullptr;

    std::string head, body;
    if (!ReadExactly(in, head, 8))
        return nullptr;
    TByteReader frame(head);
    std::uint32_t size = frame.U32(), crc = frame.U32();
    // The header size is bounded before its body is read, and its CRC must match.
    if (size > MaxHeaderSize || !ReadExactly(in, body, size) || Checksum(body) != crc)
        return nullptr;
    auto content = std::make_unique<TJournalContent>();
    // An EJournalFormat raised while reading the header fields makes the journal unreadable rather
    // than partly read.
    try {
        TByteReader header(body);
        for (char c : Magic) {
            if (header.U8() != static_cast<std::uint8_t>(c))
                return nullptr;
        }
        if (header.U32() != FormatVersion)
            return nullptr;
        content->Generation = header.U64();
        TCopyIdentity written;
        written.Device = header.U64();
        written.Inode = header.U64();
        written.Size = header.U64();
        written.ModifiedNs = static_cast<std::int64_t>(header.U64());
        written.Name = header.Text(MaxHeaderSize);
        // Bytes left over after the name, or an identity that differs from the copy's, reject the
        // journal.
        if (!header.Done() || !(written == *identity))
            return nullptr;
    } catch (const EJournalFormat&) {
        return nullptr;
    }

    // The offset after the header frame, e.g. 8 + 60 = 68 for a 60-byte body.
    std::uint64_t at = 8 + size;
    std::string payload;
    // Ends cleanly at the end of the file with Stopped empty, or at the first frame ReadFrame
    // refuses, which sets Stopped.
    while (at < fileSize && ReadFrame(in, fileSize - at, payload, content->Stopped)) {
        at += 8 + payload.size();
        try {
            TByteReader entry(payload);
            std::uint8_t kind = entry.U8();
            // An undo kind byte followed by more bytes falls through to the invalid-kind branch.
            if (kind == UndoEntry && entry.Done()) {
                // An entry with no Command stands for an undo.
                content->Entries.push_back({});
            } else if (kind == CommandEntry) {
                content->Entries.push_back({DecodeCommand(entry)});
            } else {
                content->Stopped = "记录种类无效";
                break;
            }
        } catch (const EJournalFormat& e) {
            content->Stopped = e.what();
            break;
        }
    }
    // Returned even when reading stopped early; Stopped tells the caller why.
    return content;
}
