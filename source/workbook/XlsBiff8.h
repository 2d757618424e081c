// Pieces shared by the files of the Excel 97 writer; not for use outside it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "XlsWorkbook.h"

class TCompoundFileWriter;

namespace Biff8 {

// The most data bytes one record holds; longer contents go on in CONTINUE records.
constexpr std::size_t MaxRecordData = 8224;

enum TRecordType : std::uint16_t {
    EofRecord = 0x000A,
    CodePageRecord = 0x0042,
    Window1Record = 0x003D,
    PaneRecord = 0x0041,
    DefColWidthRecord = 0x0055,
    ContinueRecord = 0x003C,
    ColInfoRecord = 0x007D,
    GutsRecord = 0x0080,
    WsBoolRecord = 0x0081,
    BoundSheetRecord = 0x0085,
    PaletteRecord = 0x0092,
    FontRecord = 0x0031,
    DbCellRecord = 0x00D7,
    XfRecord = 0x00E0,
    MergedCellsRecord = 0x00E5,
    SstRecord = 0x00FC,
    LabelSstRecord = 0x00FD,
    ExtSstRecord = 0x00FF,
    DimensionsRecord = 0x0200,
    BlankRecord = 0x0201,
    NumberRecord = 0x0203,
    BoolErrRecord = 0x0205,
    RowRecord = 0x0208,
    IndexRecord = 0x020B,
    DefaultRowHeightRecord = 0x0225,
    Window2Record = 0x023E,
    RkRecord = 0x027E,
    StyleRecord = 0x0293,
    FormatRecord = 0x041E,
    BofRecord = 0x0809,
};

// Little-endian bytes of whole records, built in memory before they go to the file.
class TRecordBuffer {
public:
    // Starts a record; its length is filled in by End.
    void Begin(std::uint16_t type);
    void End();
    // Bytes of data in the record begun last.
    std::size_t DataSize() const { return Bytes.size() - RecordStart - 4; }
    // The offset of the record begun last.
    std::size_t RecordOffset() const { return RecordStart; }

    void U8(std::uint8_t value) { Bytes.push_back(value); }
    void U16(std::uint16_t value);
    void U32(std::uint32_t value);
    void F64(double value);
    void Raw(const void* data, std::size_t size);
    void Set32(std::size_t offset, std::uint32_t value);

    std::size_t Size() const { return Bytes.size(); }
    const std::vector<std::uint8_t>& Data() const { return Bytes; }
    void Clear() { Bytes.clear(); }

private:
    std::vector<std::uint8_t> Bytes;
    std::size_t RecordStart = 0;
};

// UTF-16 of a UTF-8 text; a malformed sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
// UTF-8 of a UTF-16 text; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// Whether the text fits the compressed form: every unit below 0x100.
bool IsCompressible(std::u16string_view text);
// The text with its character count (8 or 16 bits), option byte and characters.
void PutString(TRecordBuffer& out, std::u16string_view text, bool shortLength);

// The palette entry (8 to 63) of the nearest default colour to 0xRRGGBB.
std::uint16_t NearestPaletteIndex(std::uint32_t rgb);
// The 56 default colours, 0xRRGGBB, for the entries from 8.
const std::uint32_t* DefaultPalette();
constexpr int PaletteSize = 56;

// Fonts, number formats and XF records, and the XF of each of the workbook's formats.
class TStyleTable {
public:
    explicit TStyleTable(const TXlsWorkbook& book);
    // FONT, FORMAT, XF, STYLE and PALETTE records.
    void Write(TRecordBuffer& out) const;
    std::uint16_t CellXf(int format) const { return static_cast<std::uint16_t>(15 + format); }
    static constexpr std::uint16_t DefaultXf = 15;

private:
    struct TFont {
        std::u16string Name;
        std::uint16_t Height;
        bool Bold, Italic, Underline, StrikeOut;
        bool operator==(const TFont&) const = default;
    };
    static TFont FontOf(const TXlsFormat& format);
    void WriteFont(TRecordBuffer& out, const TFont& font) const;
    void WriteCellXf(TRecordBuffer& out, const TXlsFormat& format, std::uint16_t font,
                     std::uint16_t numberFormat) const;

    const TXlsWorkbook& Book;
    std::vector<TFont> Fonts;  // from index 5
    std::vector<std::uint16_t> FontIndex;
    std::vector<std::string> NumberFormats;  // from index 164
    std::vector<std::uint16_t> NumberFormatIndex;
};

// SST and EXTSST records of the workbook's strings; `base` is the stream offset of `out`'s
// first byte, and `references` the number of text cells.
void WriteSharedStrings(TRecordBuffer& out, std::uint64_t base,
                        const std::vector<std::string>& strings, std::uint32_t references);

// One sheet's substream, from BOF to EOF, appended to the file.
void WriteSheet(TCompoundFileWriter& file, const TXlsSheet& sheet, const TStyleTable& styles,
                bool firstSheet);

}  // namespace Biff8
