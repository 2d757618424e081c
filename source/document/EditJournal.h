// The journal of a working copy: every command applied since the copy was last written,
// appended and flushed to disk as it is applied, so that a crash or a kill loses no edit.
// It lies beside the copy ("<copy>.journal") and names the copy it belongs to: its file
// name, and its file number, size and modification time as the journal was started. A
// journal left from an earlier state of the copy (the copy was written again, and the
// program died before the new journal replaced the old) does not match and is not read.
//
// On disk: a header (magic, format, generation, the copy's identity, a checksum), then
// entries of a length, a CRC-32 and the bytes: an undo of the entry's latest command
// still applied, or a command in its encoded form (CommandCodec.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TProjectCommand;

// "<workingCopy>.journal".
std::string JournalPath(const std::string& workingCopy);

class TEditJournal {
public:
    // A new, empty journal for the working copy as it is on disk now, replacing any
    // journal there once its header is on disk. Raises std::runtime_error.
    static std::unique_ptr<TEditJournal> Start(const std::string& workingCopy,
                                               std::uint64_t generation);
    ~TEditJournal();
    TEditJournal(const TEditJournal&) = delete;
    TEditJournal& operator=(const TEditJournal&) = delete;

    // Each is on disk when it returns. A failed write raises std::runtime_error and
    // leaves the journal as it was before the entry.
    void AppendCommand(const TProjectCommand& command);
    void AppendUndo();

    std::uint64_t Generation() const { return Gen; }

private:
    TEditJournal(int fd, std::uint64_t generation, std::uint64_t size)
        : Fd(fd), Gen(generation), Size(size)
    {
    }
    void Append(const std::string& payload);

    int Fd;
    std::uint64_t Gen;
    std::uint64_t Size;  // the bytes of whole entries
};

// What a journal holds, as far as it could be read.
struct TJournalEntry {
    std::unique_ptr<TProjectCommand> Command;  // none: an undo
};
struct TJournalContent {
    std::uint64_t Generation = 0;
    std::vector<TJournalEntry> Entries;
    // Why reading stopped before the end of the file (a torn last entry after a crash,
    // a damaged one); empty when every byte was read.
    std::string Stopped;
};

// The journal beside the working copy, when there is one and it belongs to the copy as
// it is now; its entries up to the first that is not whole, fails its checksum or cannot
// be read as a command. Nothing when the journal is missing, foreign or stale.
std::unique_ptr<TJournalContent> ReadJournal(const std::string& workingCopy);
