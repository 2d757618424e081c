/*
 * Low-level pieces of the Excel 97 writer. TRecordBuffer appends little-endian fields to one
 * growing byte vector: Begin writes the type and a zero length, and End fills that length in once
 * the data is written, so each record has to be ended before the next is begun. The UTF-8 and
 * UTF-16 conversions turn bad input into U+FFFD. PutString picks the one-byte form whenever every
 * unit fits. NearestPaletteIndex maps an RGB colour to the closest default palette entry.
 */
#include <bit>
#include <cstring>

#include "XlsBiff8.h"

namespace Biff8 {

void TRecordBuffer::Begin(std::uint16_t type)
{
    // RecordStart lets DataSize and End measure only this record; the zero written next is the
    // length, which End overwrites.
    RecordStart = Bytes.size();
    U16(type);
    U16(0);
}

void TRecordBuffer::End()
{
    std::size_t size = DataSize();
    // The length field has 16 bits, but the format caps record data at 8224 bytes, and End makes
    // no CONTINUE records, so longer data throws instead.
    if (size > MaxRecordData)
        throw EXlsError("Internal error: an Excel 97 record is too long.");
    Bytes[RecordStart + 2] = static_cast<std::uint8_t>(size);
    Bytes[RecordStart + 3] = static_cast<std::uint8_t>(size >> 8);
}

void TRecordBuffer::U16(std::uint16_t value)
{
    Bytes.push_back(static_cast<std::uint8_t>(value));
    Bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void TRecordBuffer::U32(std::uint32_t value)
{
    // Low byte first; 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i) Bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void TRecordBuffer::F64(double value)
{
    // The double's IEEE bits go out low byte first, so 1.0 becomes 00 00 00 00 00 00 F0 3F.
    auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i) Bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

void TRecordBuffer::Raw(const void* data, std::size_t size)
{
    auto bytes = static_cast<const std::uint8_t*>(data);
    Bytes.insert(Bytes.end(), bytes, bytes + size);
}

void TRecordBuffer::Set32(std::size_t offset, std::uint32_t value)
{
    // Overwrites bytes already written, so offset + 3 must lie inside the buffer.
    for (int i = 0; i < 4; ++i) Bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

namespace {

// The code point of the sequence at `at`, or -1 when it is malformed; `length` is set to the
// bytes to skip either way.
long DecodeUtf8(std::string_view text, std::size_t at, std::size_t& length)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    length = 1;
    if (lead < 0x80)
        return lead;
    // 0x80 to 0xBF is a stray continuation byte (-1); a lead above 0xF4 would start a value past
    // U+10FFFF.
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0 || lead > 0xF4)
        return -1;
    // The mask keeps the lead's payload bits, for example 0x0F for a three-byte lead such as 0xE2.
    long code = lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        // Length grows only past valid continuation bytes, so decoding resumes at the byte that
        // failed: E2 82 41 gives U+FFFD and then 'A'.
        if (at + i >= text.size() || (byte(at + i) & 0xC0) != 0x80)
            return -1;
        code = (code << 6) | (byte(at + i) & 0x3F);
        length = i + 1;
    }
    // Rejects overlong forms (C0 80 decodes to 0, below 0x80) and surrogate code points.
    static const long smallest[] = {0, 0x80, 0x800, 0x10000};
    if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return -1;
    return code;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string text;
    // Each UTF-8 byte yields at most one UTF-16 unit, so this reserve is never too small.
    text.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        std::size_t length;
        long code = DecodeUtf8(utf8, at, length);
        at += length;
        if (code < 0) {
            text.push_back(u'\uFFFD');
        } else if (code < 0x10000) {
            text.push_back(static_cast<char16_t>(code));
        } else {
            // A pair, for example U+1F600: 0xF600 splits into 0xD83D and 0xDE00.
            code -= 0x10000;
            text.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        }
    }
    return text;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string utf8;
    utf8.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        // Only a high surrogate followed by a low one forms a pair; any other surrogate is lone.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;  // a lone surrogate
        }
        if (code < 0x80) {
            utf8 += static_cast<char>(code);
        } else if (code < 0x800) {
            utf8 += static_cast<char>(0xC0 | (code >> 6));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (code >> 12));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (code >> 18));
            utf8 += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return utf8;
}

bool IsCompressible(std::u16string_view text)
{
    for (char16_t unit : text) {
        if (unit >= 0x100)
            return false;
    }
    return true;
}

void PutString(TRecordBuffer& out, std::u16string_view text, bool shortLength)
{
    // The count is in UTF-16 units, not bytes.
    if (shortLength)
        out.U8(static_cast<std::uint8_t>(text.size()));
    else
        out.U16(static_cast<std::uint16_t>(text.size()));
    bool compressed = IsCompressible(text);
    // 0 means one byte per character, 1 means two.
    out.U8(compressed ? 0 : 1);
    for (char16_t unit : text) {
        if (compressed)
            out.U8(static_cast<std::uint8_t>(unit));
        else
            out.U16(unit);
    }
}

const std::uint32_t* DefaultPalette()
{
    // Entry i is palette index 8 + i.
    static const std::uint32_t colours[PaletteSize] = {
        0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
        0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
        0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
        0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
        0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
        0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
        0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
    };
    return colours;
}

std::uint16_t NearestPaletteIndex(std::uint32_t rgb)
{
    auto channel = [](std::uint32_t colour, int shift) {
        return static_cast<long>((colour >> shift) & 0xFF);
    };
    const std::uint32_t* palette = DefaultPalette();
    int best = 0;
    // -1 marks that no entry has been measured yet.
    long bestDistance = -1;
    // The first of equally near entries wins, so the palette's duplicates never do.
    for (int i = 0; i < PaletteSize; ++i) {
        long distance = 0;
        for (int shift : {16, 8, 0}) {
            long d = channel(rgb, shift) - channel(palette[i], shift);
            // Squared RGB distance: 0x102030 against 0x000000 gives 256 + 1024 + 2304 = 3584.
            distance += d * d;
        }
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    // The default colours start at palette index 8.
    return static_cast<std::uint16_t>(8 + best);
}

}  // namespace Biff8
