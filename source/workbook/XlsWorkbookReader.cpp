// The Excel 97 reader: the workbook globals (sheet list, fonts, XF records, shared strings),
// then each worksheet's substream. Every record is read through a cursor that checks its
// length, so a damaged stream raises EXlsError instead of reading past a record.
#include "XlsWorkbookReader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <tuple>
#include <utility>

#include "CompoundFileReader.h"
#include "XlsBiff8.h"

namespace {

// Record type codes the reader dispatches on; the default cases pass over records of any other
// type.
enum TRecordType : std::uint16_t {
    FormulaRecord = 0x0006,
    EofRecord = 0x000A,
    FilePassRecord = 0x002F,
    FontRecord = 0x0031,
    ContinueRecord = 0x003C,
    PaneRecord = 0x0041,
    ColInfoRecord = 0x007D,
    WsBoolRecord = 0x0081,
    BoundSheetRecord = 0x0085,
    MulRkRecord = 0x00BD,
    RStringRecord = 0x00D6,
    XfRecord = 0x00E0,
    MergedCellsRecord = 0x00E5,
    SstRecord = 0x00FC,
    LabelSstRecord = 0x00FD,
    DimensionsRecord = 0x0200,
    NumberRecord = 0x0203,
    LabelRecord = 0x0204,
    BoolErrRecord = 0x0205,
    StringRecord = 0x0207,
    RowRecord = 0x0208,
    Window2Record = 0x023E,
    RkRecord = 0x027E,
    ArrayRecord = 0x0221,
    TableRecord = 0x0236,
    SharedFormulaRecord = 0x04BC,
    BofRecord = 0x0809,
};

// The BOF records of the versions before Excel 5, which are no compound files at all.
constexpr std::uint16_t OldBofRecords[] = {0x0009, 0x0209, 0x0409};
// This is the first field of a BOF record, and any lower value is refused as an old version.
constexpr std::uint16_t Biff8Version = 0x0600;
// These are BOF substream types: the globals must open the stream, and each listed worksheet must
// open with a worksheet BOF.
constexpr std::uint16_t GlobalsSubstream = 0x0005;
constexpr std::uint16_t WorksheetSubstream = 0x0010;
// Excel 97 sheet limits, used to reject column numbers and to clamp DIMENSIONS and COLINFO values.
constexpr int MaxRows = 65536;
constexpr int MaxColumns = 256;
// At 96 pixels and 1440 twips per inch, 15 twips make one pixel.
constexpr double TwipsPerPixel = 15;
constexpr double PixelsPerCharacter = 7;  // the default font's '0'

[[noreturn]] void ThrowOldVersion(const std::string& path)
{
    throw EXlsError("文件 " + path +
                    " 是 Excel 95 或更早版本的工作簿，不支持该版本；请先另存为 Excel 97-2003 "
                    "工作簿。");
}

// The value of an RK number: a 30-bit integer or the high bits of a double, either one
// perhaps divided by 100.
double RkToDouble(std::uint32_t rk)
{
    // If bit 1 is set, the value is a signed 30-bit integer, and the arithmetic shift keeps its
    // sign. Otherwise the bits, with the two lowest cleared, are the upper 32 bits of a double.
    // Bit 0 divides the result by 100. Example: 0x0A has bit 1 set and bit 0 clear, giving 2; 0x0F
    // gives 3 / 100 = 0.03.
    double value;
    if (rk & 2)
        value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    else
        value = std::bit_cast<double>(static_cast<std::uint64_t>(rk & 0xFFFFFFFC) << 32);
    return rk & 1 ? value / 100 : value;
}

std::string ErrorText(std::uint8_t code)
{
    // Maps error codes to Excel's error texts, and an unknown code shows as "#N/A", the same as
    // 0x2A.
    switch (code) {
        case 0x00:
            return "#NULL!";
        case 0x07:
            return "#DIV/0!";
        case 0x0F:
            return "#VALUE!";
        case 0x17:
            return "#REF!";
        case 0x1D:
            return "#NAME?";
        case 0x24:
            return "#NUM!";
        case 0x2A:
            return "#N/A";
        default:
            return "#N/A";
    }
}

// A record's place in the stream: Offset lies just past the 4-byte header, and Size is the data
// length taken from that header.
struct TRecord {
    std::uint16_t Type = 0;
    std::size_t Offset = 0;  // of the data, in the stream
    std::size_t Size = 0;
};

// Reads the data of one record, or of a record and the CONTINUE records after it, little
// endian. Reading past the end raises EXlsError. Characters of a text that run on into the
// next record start there with the option byte again.
class TCursor {
public:
    // Parts are read in order. Part indexes the current one, and At is the byte offset inside it.
    TCursor(const std::vector<std::uint8_t>& stream, std::vector<TRecord> parts,
            const std::string& path)
        : Stream(stream), Parts(std::move(parts)), Path(path)
    {
    }

    // True only when every remaining part is used up, after stepping over empty ones.
    bool AtEnd()
    {
        SkipEmptyParts();
        return Part >= Parts.size();
    }
    std::size_t LeftInPart() const { return Part < Parts.size() ? Parts[Part].Size - At : 0; }

    std::uint8_t U8()
    {
        std::uint8_t byte;
        Bytes(&byte, 1);
        return byte;
    }
    std::uint16_t U16()
    {
        // Bytes can cross from one part into the next, so a number split by a CONTINUE boundary is
        // still read whole.
        std::uint8_t b[2];
        Bytes(b, 2);
        return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    }
    std::uint32_t U32()
    {
        std::uint32_t low = U16();
        return low | (static_cast<std::uint32_t>(U16()) << 16);
    }
    double F64()
    {
        std::uint64_t low = U32();
        return std::bit_cast<double>(low | (static_cast<std::uint64_t>(U32()) << 32));
    }
    void Skip(std::uint64_t count)
    {
        // Skipping can run through several parts, and running out before count reaches 0 throws.
        while (count > 0) {
            SkipEmptyParts();
            if (Part >= Parts.size())
                Short();
            const std::size_t take =
                static_cast<std::size_t>(std::min<std::uint64_t>(count, LeftInPart()));
            At += take;
            count -= take;
        }
    }

    // `count` characters, one byte each (the high byte zero) or two.
    std::u16string Characters(std::size_t count, bool wide)
    {
        std::u16string text;
        text.reserve(count);
        bool first = true;
        while (text.size() < count) {
            // The first pass reads from the current part unless that part is used up. Every later
            // pass, and a first pass on a used-up part, moves to the next part and reads its
            // option byte, whose bit 0 chooses one or two bytes per character from there on.
            if (!first || LeftInPart() == 0) {
                NextPart();
                wide = U8() & 1;
            }
            first = false;
            const std::size_t unit = wide ? 2 : 1;
            // Takes as many whole characters as fit in what is left of the part. Example: 5
            // one-byte characters with 3 bytes left take 3 here; then the next part's option byte
            // is read and the other 2 follow.
            const std::size_t take = std::min(count - text.size(), LeftInPart() / unit);
            const std::uint8_t* data = Stream.data() + Parts[Part].Offset + At;
            for (std::size_t i = 0; i < take; ++i)
                text.push_back(wide ? static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8))
                                    : static_cast<char16_t>(data[i]));
            At += take * unit;
            if (text.size() < count && LeftInPart() >= unit)
                Short();
        }
        return text;
    }

    // A text with a 16-bit (or 8-bit) count and an option byte; rich-text runs and the
    // phonetic block after the characters are skipped.
    std::string Text(bool shortCount)
    {
        // With shortCount the count is 8-bit, as in BOUNDSHEET names. Otherwise it is 16-bit, as
        // in SST entries and LABEL and STRING records.
        const std::size_t count = shortCount ? U8() : U16();
        const std::uint8_t options = U8();
        // Option bit 0x08 announces a run count and bit 0x04 a 32-bit phonetic block size, and
        // both come before the characters.
        const std::uint16_t runs = options & 0x08 ? U16() : 0;
        const std::uint32_t extra = options & 0x04 ? U32() : 0;
        std::string utf8 = Biff8::Utf16ToUtf8(Characters(count, options & 0x01));
        // Example: 2 runs and a 10-byte phonetic block skip 4 * 2 + 10 = 18 bytes after the
        // characters.
        Skip(4ull * runs + extra);
        return utf8;
    }

private:
    void SkipEmptyParts()
    {
        while (Part < Parts.size() && At == Parts[Part].Size) {
            ++Part;
            At = 0;
        }
    }
    void NextPart()
    {
        // Moving on needs a following part, so a text asking for more characters than the record
        // and its CONTINUEs hold throws here.
        if (Part + 1 >= Parts.size())
            Short();
        ++Part;
        At = 0;
    }
    void Bytes(std::uint8_t* into, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            SkipEmptyParts();
            if (Part >= Parts.size())
                Short();
            // Each byte steps over exhausted parts first, so a read never lands in a record
            // header.
            into[i] = Stream[Parts[Part].Offset + At++];
        }
    }
    [[noreturn]] void Short() const { ThrowXlsDamaged(Path, "记录内容不完整"); }

    const std::vector<std::uint8_t>& Stream;
    std::vector<TRecord> Parts;
    std::size_t Part = 0;
    std::size_t At = 0;
    const std::string& Path;
};

// Only the style flags of a FONT record are kept, and formats are built from these alone.
struct TFontStyle {
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
};

struct TSheetEntry {
    std::string Name;
    std::uint32_t Position;
    // True when the BOUNDSHEET type byte is 0; sheets of other types are listed but not read.
    bool Worksheet;
};

class TXlsReader {
public:
    // The reader owns the stream and the path. The cursors it creates refer to both, so a cursor
    // must not outlive the reader.
    TXlsReader(const std::string& path, std::vector<std::uint8_t> stream, TXlsWorkbook& book)
        : Path(path), Stream(std::move(stream)), Book(book)
    {
    }

    void Read()
    {
        // The globals come first because they fill the sheet list, fonts, XF fonts and shared
        // strings that every sheet needs. Worksheets are then added to the workbook in BOUNDSHEET
        // order.
        ReadGlobals();
        for (const TSheetEntry& sheet : Sheets) {
            if (sheet.Worksheet)
                ReadSheet(sheet);
        }
    }

private:
    [[noreturn]] void Damaged(const std::string& reason) const { ThrowXlsDamaged(Path, reason); }

    // The record at `at`, or none at the stream's end.
    std::optional<TRecord> RecordAt(std::size_t at) const
    {
        // At exactly the stream's end there is no record. A header or data that starts before the
        // end but does not fit counts as damage.
        if (at >= Stream.size())
            return std::nullopt;
        if (Stream.size() - at < 4)
            Damaged("记录超出数据流末尾");
        // The header holds the type in bytes 0 and 1 and the data size in bytes 2 and 3, both
        // little endian.
        TRecord record{static_cast<std::uint16_t>(Stream[at] | (Stream[at + 1] << 8)), at + 4,
                       static_cast<std::size_t>(Stream[at + 2] | (Stream[at + 3] << 8))};
        if (record.Size > Stream.size() - record.Offset)
            Damaged("记录超出数据流末尾");
        return record;
    }
    static std::size_t After(const TRecord& record) { return record.Offset + record.Size; }

    TCursor Cursor(const TRecord& record) const { return TCursor(Stream, {record}, Path); }
    // The record with the CONTINUE records after it; `at` moves past them.
    TCursor Continued(const TRecord& record, std::size_t& at) const
    {
        // The CONTINUE records right after the record become further parts. The first record of
        // another type ends the list, and at is left pointing at it.
        std::vector<TRecord> parts{record};
        at = After(record);
        while (std::optional<TRecord> next = RecordAt(at)) {
            if (next->Type != ContinueRecord)
                break;
            parts.push_back(*next);
            at = After(*next);
        }
        return TCursor(Stream, std::move(parts), Path);
    }

    // The substream type of a BOF record of Excel 97; other versions raise EXlsError, and so
    // does a record that is no BOF: for the stream's first, it is not a workbook at all.
    std::uint16_t CheckBof(const std::optional<TRecord>& record, bool first) const
    {
        if (!record)
            ThrowXlsNotWorkbook(Path);
        // Old BOF codes are tested first, so an old file gets the version message instead of "not
        // a workbook" or a damage error.
        if (std::find(std::begin(OldBofRecords), std::end(OldBofRecords), record->Type) !=
            std::end(OldBofRecords))
            ThrowOldVersion(Path);
        if (record->Type != BofRecord) {
            if (first)
                ThrowXlsNotWorkbook(Path);
            Damaged("工作表位置无效");
        }
        TCursor data = Cursor(*record);
        const std::uint16_t version = data.U16();
        const std::uint16_t type = data.U16();
        // A BIFF8 BOF whose version field is lower is refused too.
        if (version < Biff8Version)
            ThrowOldVersion(Path);
        return type;
    }

    void ReadGlobals();
    void ReadSst(TCursor& data);
    int FormatOfXf(std::uint16_t xf);
    void ReadSheet(const TSheetEntry& entry);

    std::string Path;
    std::vector<std::uint8_t> Stream;
    TXlsWorkbook& Book;
    std::vector<TSheetEntry> Sheets;
    // Holds the FONT records in file order; FormatOfXf maps font numbers onto these positions.
    std::vector<TFontStyle> Fonts;
    std::vector<std::uint16_t> XfFonts;
    std::vector<int> XfFormats;  // -1 until first needed
    std::vector<std::string> Strings;
};

void TXlsReader::ReadGlobals()
{
    // The first record must be a globals BOF, so a worksheet or other BOF at offset 0 is not a
    // workbook.
    if (CheckBof(RecordAt(0), true) != GlobalsSubstream)
        ThrowXlsNotWorkbook(Path);
    std::size_t at = After(*RecordAt(0));
    for (;;) {
        const std::optional<TRecord> record = RecordAt(at);
        // The globals must end with EOF, and running off the stream counts as damage.
        if (!record)
            Damaged("工作簿全局数据不完整");
        at = After(*record);
        TCursor data = Cursor(*record);
        switch (record->Type) {
            case EofRecord:
                return;
            case FilePassRecord:
                throw EXlsError("文件 " + Path + " 已加密，无法读取。");
            case FontRecord: {
                // The fields follow the layout WriteFont uses: the height is skipped, then come
                // the options, then the colour (skipped), the weight, the escapement (skipped) and
                // the underline byte. A weight of 700 or more reads as bold.
                data.Skip(2);
                const std::uint16_t options = data.U16();
                data.Skip(2);
                const std::uint16_t weight = data.U16();
                data.Skip(2);
                const std::uint8_t underline = data.U8();
                Fonts.push_back(
                    {weight >= 700, (options & 0x02) != 0, underline != 0, (options & 0x08) != 0});
                break;
            }
            case XfRecord:
                // Only the font index of each XF is kept. Its position in XfFonts is the XF number
                // that cells refer to.
                XfFonts.push_back(data.U16());
                break;
            case BoundSheetRecord: {
                // The position is the stream offset of the sheet's BOF, which ReadSheet reads
                // later.
                const std::uint32_t position = data.U32();
                data.Skip(1);  // visibility: hidden sheets are kept
                const std::uint8_t type = data.U8();
                Sheets.push_back({data.Text(true), position, type == 0});
                break;
            }
            case SstRecord: {
                // The SST's CONTINUE records are consumed here and at moves past them, so the loop
                // never meets them as separate records.
                TCursor strings = Continued(*record, at);
                ReadSst(strings);
                break;
            }
            default:
                break;
        }
    }
}

void TXlsReader::ReadSst(TCursor& data)
{
    // The reference count is skipped. The unique count bounds the loop, and so does the end of the
    // data.
    data.Skip(4);  // references
    const std::uint32_t unique = data.U32();
    // Some writers count wrongly; the strings that are there are what the cells can use.
    for (std::uint32_t i = 0; i < unique && !data.AtEnd(); ++i) Strings.push_back(data.Text(false));
}

int TXlsReader::FormatOfXf(std::uint16_t xf)
{
    // An XF number past the XF records falls back to format 0, the default.
    if (xf >= XfFonts.size())
        return 0;
    // The cache is sized to the XF count on first use, with -1 marking XFs not yet turned into
    // formats.
    XfFormats.resize(XfFonts.size(), -1);
    if (XfFormats[xf] >= 0)
        return XfFormats[xf];
    // Font 4 is never stored, so the records from the fifth on stand for 5, 6...
    const std::uint16_t font = XfFonts[xf];
    // Example: font 5 reads Fonts[4], the fifth FONT record, and fonts 0 to 3 map to themselves.
    // An index past the fonts read leaves the style flags at their defaults.
    const std::size_t index = font < 4 ? font : font - 1u;
    // Only bold, italic, underline and strikeout carry over. Name, size, alignment, fill, border
    // and number format stay at their defaults.
    TXlsFormat format;
    if (index < Fonts.size()) {
        format.Bold = Fonts[index].Bold;
        format.Italic = Fonts[index].Italic;
        format.Underline = Fonts[index].Underline;
        format.StrikeOut = Fonts[index].StrikeOut;
    }
    // AddFormat returns the same index for equal formats, so XFs with the same flags share one
    // workbook format.
    XfFormats[xf] = Book.AddFormat(format);
    return XfFormats[xf];
}

void TXlsReader::ReadSheet(const TSheetEntry& entry)
{
    const std::optional<TRecord> bof = RecordAt(entry.Position);
    if (!bof)
        Damaged("工作表位置超出数据流");
    // A sheet's position must land on a BIFF8 BOF. A globals BOF there is damage, and any other
    // non-worksheet type leaves the entry without a sheet.
    const std::uint16_t type = CheckBof(bof, false);
    if (type == GlobalsSubstream)
        Damaged("工作表位置无效");
    if (type != WorksheetSubstream)
        return;  // a chart, macro or module listed as a worksheet
    TXlsSheet* added = nullptr;
    try {
        // A name that AddSheet refuses, including a duplicate, is reported as damage.
        added = &Book.AddSheet(entry.Name);
    } catch (const EXlsError&) {
        Damaged("工作表名称无效或重复");  // Excel itself never writes such a name
    }
    TXlsSheet& sheet = *added;
    // A formula cell with a text result waits for the STRING record that holds the text.
    int formulaRow = -1, formulaColumn = 0, formulaFormat = 0;
    bool frozen = false;
    // Reads the row, column and XF that open most cell records. Only the column is range checked,
    // since a 16-bit row is always below 65536.
    auto cellAt = [&](TCursor& data) {
        const int row = data.U16();
        const int column = data.U16();
        if (column >= MaxColumns)
            Damaged("单元格列号超出范围");
        const int format = FormatOfXf(data.U16());
        return std::tuple<int, int, int>(row, column, format);
    };

    int depth = 0;  // inside an embedded chart's substream when above 0
    for (std::size_t at = After(*bof);;) {
        const std::optional<TRecord> record = RecordAt(at);
        if (!record)
            Damaged("工作表不完整");
        at = After(*record);
        // Each nested BOF deepens the level and its EOF climbs back out, and the records in
        // between are ignored. The EOF at depth 0 ends the sheet.
        if (record->Type == BofRecord) {
            ++depth;
            continue;
        }
        if (record->Type == EofRecord) {
            if (depth-- == 0)
                return;
            continue;
        }
        if (depth > 0)
            continue;
        TCursor data = Cursor(*record);
        switch (record->Type) {
            case NumberRecord: {
                auto [row, column, format] = cellAt(data);
                sheet.WriteNumber(row, column, data.F64(), format);
                break;
            }
            case RkRecord: {
                auto [row, column, format] = cellAt(data);
                sheet.WriteNumber(row, column, RkToDouble(data.U32()), format);
                break;
            }
            case MulRkRecord: {
                const int row = data.U16();
                const int first = data.U16();
                // A MULRK holds the row and first column (4 bytes), 6 bytes per cell (XF and RK)
                // and the last column (2 bytes), so one cell needs 12 bytes. Example: 18 bytes
                // give (18 - 6) / 6 = 2 cells.
                if (record->Size < 12)
                    Damaged("记录内容不完整");
                const std::size_t count = (record->Size - 6) / 6;
                // Every cell of the record must fall below column 256.
                if (first + count > static_cast<std::size_t>(MaxColumns))
                    Damaged("单元格列号超出范围");
                for (std::size_t i = 0; i < count; ++i) {
                    const int format = FormatOfXf(data.U16());
                    sheet.WriteNumber(row, first + static_cast<int>(i), RkToDouble(data.U32()),
                                      format);
                }
                break;
            }
            case LabelSstRecord: {
                auto [row, column, format] = cellAt(data);
                const std::uint32_t index = data.U32();
                // A cell pointing past the strings read from the SST counts as damage.
                if (index >= Strings.size())
                    Damaged("共享字符串编号超出范围");
                sheet.WriteText(row, column, Strings[index], format);
                break;
            }
            case LabelRecord:
            case RStringRecord: {
                auto [row, column, format] = cellAt(data);
                sheet.WriteText(row, column, data.Text(false), format);
                break;
            }
            case BoolErrRecord: {
                auto [row, column, format] = cellAt(data);
                const std::uint8_t value = data.U8();
                // The second byte tells an error from a boolean, and an error cell becomes its
                // error text.
                if (data.U8())
                    sheet.WriteText(row, column, ErrorText(value), format);
                else
                    sheet.WriteBoolean(row, column, value != 0, format);
                break;
            }
            case FormulaRecord: {
                auto [row, column, format] = cellAt(data);
                std::uint8_t result[8];
                for (std::uint8_t& byte : result) byte = data.U8();
                formulaRow = -1;
                // The 8-byte result is a double unless its last two bytes are both 0xFF. In that
                // case byte 0 gives the kind: 0 is text that comes in a STRING record, 1 a
                // boolean, 2 an error code and 3 empty text. Any other kind writes no cell.
                if (result[6] != 0xFF || result[7] != 0xFF) {
                    std::uint64_t bits = 0;
                    for (int i = 7; i >= 0; --i) bits = (bits << 8) | result[i];
                    sheet.WriteNumber(row, column, std::bit_cast<double>(bits), format);
                } else if (result[0] == 0) {
                    formulaRow = row;
                    formulaColumn = column;
                    formulaFormat = format;
                } else if (result[0] == 1) {
                    sheet.WriteBoolean(row, column, result[2] != 0, format);
                } else if (result[0] == 2) {
                    sheet.WriteText(row, column, ErrorText(result[2]), format);
                } else if (result[0] == 3) {
                    sheet.WriteText(row, column, "", format);
                }
                // Using continue skips the reset at the loop's end, so a pending text result
                // survives this record.
                continue;
            }
            case StringRecord: {
                // The STRING record's CONTINUEs are taken with it and at moves past them. Without
                // a pending formula the record is passed over.
                TCursor text = Continued(*record, at);
                if (formulaRow >= 0)
                    sheet.WriteText(formulaRow, formulaColumn, text.Text(false), formulaFormat);
                break;
            }
            case MergedCellsRecord: {
                const std::uint16_t count = data.U16();
                for (std::uint16_t i = 0; i < count; ++i) {
                    TXlsMergedArea area;
                    // The record lists the rows of each area before its columns.
                    area.FirstRow = data.U16();
                    area.LastRow = data.U16();
                    area.FirstColumn = data.U16();
                    area.LastColumn = data.U16();
                    // Rows are 16-bit, so only the columns need the Excel 97 limit.
                    if (area.LastRow < area.FirstRow || area.LastColumn < area.FirstColumn ||
                        area.LastColumn >= MaxColumns)
                        Damaged("合并区域无效");
                    sheet.Merge(area);
                }
                break;
            }
            case ColInfoRecord: {
                const int first = data.U16();
                // Excel writes 256 as the last column of a range to the sheet's end.
                const int last = std::min<int>(data.U16(), MaxColumns - 1);
                // The width comes in 1/256 of a character, so 2560 gives 2560 * 7 / 256 = 70
                // pixels.
                const int width =
                    static_cast<int>(std::lround(data.U16() * PixelsPerCharacter / 256));
                data.Skip(2);
                // The XF field is skipped, and bit 0 of the options hides the columns. A range
                // whose first column comes after its last sets nothing.
                const bool hidden = data.U16() & 0x0001;
                for (int column = first; column <= last; ++column)
                    sheet.SetColumn(column, width, hidden);
                break;
            }
            case RowRecord: {
                const int row = data.U16();
                data.Skip(4);
                // The height is in twips in the low 15 bits. When the height is the row's own, 300
                // twips give 20 pixels.
                const int twips = data.U16() & 0x7FFF;
                data.Skip(4);
                const std::uint16_t options = data.U16();
                if (options & 0x0040)  // a height of its own
                    sheet.SetRowHeight(row, static_cast<int>(std::lround(twips / TwipsPerPixel)));
                // The low 3 option bits give the outline level, applied one GroupRows step at a
                // time.
                for (int level = 0; level < (options & 0x0007); ++level) sheet.GroupRows(row, row);
                break;
            }
            case DimensionsRecord: {
                // The first row is skipped. The next 32-bit field is the row after the last used
                // one, clamped to the Excel 97 limit. Then the first column is skipped and the
                // column after the last one is read.
                data.Skip(4);
                const std::uint32_t rows = std::min<std::uint32_t>(data.U32(), MaxRows);
                data.Skip(2);
                const int columns = std::min<int>(data.U16(), MaxColumns);
                // The sheet only grows, so cells already placed beyond DIMENSIONS keep their rows
                // and columns.
                sheet.SetSize(std::max(sheet.RowCount(), static_cast<int>(rows)),
                              std::max(sheet.ColumnCount(), columns));
                break;
            }
            case WsBoolRecord:
                // Bit 0x40 of WSBOOL puts summary rows below their details.
                sheet.SetSummaryRowsBelow(data.U16() & 0x0040);
                break;
            case Window2Record: {
                const std::uint16_t options = data.U16();
                sheet.SetGridlines(options & 0x0002);
                // Frozen panes are noted so that a later PANE record can set the frozen rows.
                frozen = options & 0x0008;
                break;
            }
            case PaneRecord:
                data.Skip(2);
                // The first field, the vertical split, is skipped. The second is the number of
                // rows above the split, used only when a WINDOW2 with frozen panes came first.
                if (frozen)
                    sheet.SetFrozenRows(data.U16());
                break;
            default:
                break;
        }
        // A formula's STRING follows it, perhaps after its shared formula, array or table.
        if (record->Type != SharedFormulaRecord && record->Type != ArrayRecord &&
            record->Type != TableRecord && record->Type != ContinueRecord)
            formulaRow = -1;
    }
}

}  // namespace

std::unique_ptr<TXlsWorkbook> ReadXlsWorkbook(const std::string& path)
{
    std::optional<std::vector<std::uint8_t>> stream;
    {
        // The compound file is read inside its own block, so it is closed before the stream is
        // parsed.
        const TCompoundFileReader file(path);
        stream = file.ReadStream(u"Workbook");
        // Excel 5 and 95 name theirs "Book"; its BOF tells the version.
        if (!stream)
            stream = file.ReadStream(u"Book");
    }
    // A file with neither stream is no workbook. A "Book" stream goes on and is refused by its BOF
    // version.
    if (!stream)
        ThrowXlsNotWorkbook(path);
    auto book = std::make_unique<TXlsWorkbook>();
    // Reading fills the book. If an EXlsError is thrown, the unique_ptr frees the partly built
    // workbook.
    TXlsReader(path, std::move(*stream), *book).Read();
    return book;
}
