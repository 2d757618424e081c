// Little-endian binary fields for the edit journal: a writer that appends them and a
// reader that checks every read against what is left, since a journal on disk is outside
// input (a torn write, a stray file of that name).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// A journal that cannot be read as written.
class EJournalFormat : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TByteWriter {
public:
    void U8(std::uint8_t value) { Bytes.push_back(static_cast<char>(value)); }
    void U32(std::uint32_t value);
    void I32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }
    void U64(std::uint64_t value);
    void F64(double value);
    // A length, then the bytes.
    void Text(std::string_view text);

    const std::string& Data() const { return Bytes; }
    std::string Take() { return std::move(Bytes); }

private:
    std::string Bytes;
};

class TByteReader {
public:
    explicit TByteReader(std::string_view bytes) : Bytes(bytes) {}

    std::uint8_t U8();
    std::uint32_t U32();
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    std::uint64_t U64();
    double F64();
    // Raises EJournalFormat for a text longer than maxLength or than what is left.
    std::string Text(std::size_t maxLength);
    bool Bool();
    // A count of items that take at least itemSize bytes each: never more than fit in
    // what is left, so a forged count cannot make the reader reserve memory.
    std::size_t Count(std::size_t itemSize);

    std::size_t Left() const { return Bytes.size() - At; }
    bool Done() const { return At == Bytes.size(); }

private:
    std::string_view Take(std::size_t size);

    std::string_view Bytes;
    std::size_t At = 0;
};
