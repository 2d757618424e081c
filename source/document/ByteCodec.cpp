/*
 * Encodes and decodes the journal's fields one byte at a time, lowest byte first, so the layout
 * does not depend on the host. Every reader method goes through Take, which throws EJournalFormat
 * rather than reading past the end.
 */
#include "ByteCodec.h"

#include <bit>
#include <cstring>

void TByteWriter::U32(std::uint32_t value)
{
    // 0x01020304 is written as the bytes 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) U8(static_cast<std::uint8_t>(value >> shift));
}

void TByteWriter::U64(std::uint64_t value)
{
    for (int shift = 0; shift < 64; shift += 8) U8(static_cast<std::uint8_t>(value >> shift));
}

void TByteWriter::F64(double value)
{
    U64(std::bit_cast<std::uint64_t>(value));
}

void TByteWriter::Text(std::string_view text)
{
    U32(static_cast<std::uint32_t>(text.size()));
    Bytes.append(text);
}

std::string_view TByteReader::Take(std::size_t size)
{
    // Comparing with Left() instead of adding size to At cannot overflow, even for a huge size.
    if (size > Left())
        throw EJournalFormat("日志记录在第 " + std::to_string(At) + " 字节处意外结束");
    std::string_view part = Bytes.substr(At, size);
    At += size;
    return part;
}

std::uint8_t TByteReader::U8()
{
    return static_cast<std::uint8_t>(Take(1)[0]);
}

std::uint32_t TByteReader::U32()
{
    std::string_view bytes = Take(4);
    std::uint32_t value = 0;
    // Bytes are folded from the last to the first, undoing the writer's order.
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[i]);
    return value;
}

std::uint64_t TByteReader::U64()
{
    std::string_view bytes = Take(8);
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[i]);
    return value;
}

double TByteReader::F64()
{
    return std::bit_cast<double>(U64());
}

std::string TByteReader::Text(std::size_t maxLength)
{
    std::uint32_t size = U32();
    if (size > maxLength)
        throw EJournalFormat("日志记录中的文本过长（" + std::to_string(size) + " 字节）");
    return std::string(Take(size));
}

bool TByteReader::Bool()
{
    std::uint8_t value = U8();
    if (value > 1)
        throw EJournalFormat("日志记录中的开关值无效");
    return value == 1;
}

std::size_t TByteReader::Count(std::size_t itemSize)
{
    std::uint32_t count = U32();
    // Dividing instead of multiplying count by itemSize cannot overflow: with 40 bytes left and
    // items of 12, at most 3 are allowed. An itemSize of 0 skips the check.
    if (itemSize > 0 && count > Left() / itemSize)
        throw EJournalFormat("日志记录中的数目 " + std::to_string(count) + " 超出记录长度");
    return count;
}
