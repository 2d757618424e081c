// Adding sheets at the record level: the new sheets are written by our own writer into a
// scratch file, then their records are renumbered into the existing workbook's fonts,
// formats and cell styles and appended after its sheets. Only offsets that point into the
// stream move (sheet positions, the string table's index, row block indexes).
#include "XlsAppendTarget.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <random>

#include "CompoundFile.h"
#include "CompoundFileReader.h"
#include "XlsBiff8.h"

namespace {

enum : std::uint16_t {
    EofType = 0x000A,
    FilePassType = 0x002F,
    FontType = 0x0031,
    ColInfoType = 0x007D,
    BoundSheetType = 0x0085,
    TabIdType = 0x013D,
    SupBookType = 0x01AE,
    DbCellType = 0x00D7,
    XfType = 0x00E0,
    LabelSstType = 0x00FD,
    ExtSstType = 0x00FF,
    BlankType = 0x0201,
    NumberType = 0x0203,
    LabelType = 0x0204,
    BoolErrType = 0x0205,
    RowType = 0x0208,
    IndexType = 0x020B,
    RkType = 0x027E,
    FormatType = 0x041E,
    BofType = 0x0809,
};

constexpr std::uint16_t Biff8Version = 0x0600;
constexpr std::uint16_t GlobalsKind = 0x0005;
// Number format ids below 164 are built in and have no FORMAT record; custom ones start here.
constexpr std::uint16_t FirstCustomFormat = 164;
constexpr std::uint16_t StyleXfs = 15;  // XFs 0..14 are styles, 15 the default cell XF
constexpr std::size_t MaxXfs = 4050;    // what Excel 97 reads
// LABEL records written by Append hold at most this many characters; longer texts are refused.
constexpr std::size_t MaxLabelCharacters = 255;

// No bounds check; every caller reads only within records whose length was checked against the
// stream.
std::uint16_t Get16(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t Get32(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(Get16(bytes, at)) |
           (static_cast<std::uint32_t>(Get16(bytes, at + 2)) << 16);
}

void Set16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void Set32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    Set16(bytes, at, static_cast<std::uint16_t>(value));
    Set16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

[[noreturn]] void Damaged(const std::string& path, const std::string& reason)
{
    ThrowXlsDamaged(path, reason);
}

// The records from `at` up to and including the EOF that closes the substream begun there.
std::vector<std::pair<std::uint16_t, std::size_t>> Substream(const std::vector<std::uint8_t>& stream,
                                                             std::size_t at, const std::string& path)
{
    std::vector<std::pair<std::uint16_t, std::size_t>> records;
    int depth = 0;
    while (true) {
        if (at + 4 > stream.size())
            Damaged(path, "工作表没有结束记录");
        const std::uint16_t type = Get16(stream, at);
        const std::size_t size = Get16(stream, at + 2);
        if (at + 4 + size > stream.size())
            Damaged(path, "记录超出了工作簿数据流");
        records.emplace_back(type, at);
        depth += type == BofType;
        if (type == EofType && --depth <= 0)
            return records;
        at += 4 + size;
    }
}

// A record's bytes, header included.
std::vector<std::uint8_t> RecordBytes(const std::vector<std::uint8_t>& stream, std::size_t at)
{
    // Relies on `at` being a record start already checked by Substream or by the globals scan.
    const std::size_t size = Get16(stream, at + 2);
    return {stream.begin() + static_cast<std::ptrdiff_t>(at),
            stream.begin() + static_cast<std::ptrdiff_t>(at + 4 + size)};
}

std::vector<std::uint8_t> MakeRecord(std::uint16_t type, const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> record(4);
    Set16(record, 0, type);
    // The length is cut to 16 bits; the LABEL data built in Append is at most 6 + 3 + 510 bytes.
    Set16(record, 2, static_cast<std::uint16_t>(data.size()));
    record.insert(record.end(), data.begin(), data.end());
    return record;
}

// The BIFF8 stream our writer makes of a workbook, by way of a scratch file.
std::vector<std::uint8_t> StreamOf(const TXlsWorkbook& book)
{
    // Two random numbers in the name keep concurrent runs from sharing a scratch file.
    std::random_device random;
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() /
        ("terrava-sheets-" + std::to_string(random()) + std::to_string(random()) + ".xls");
    // TRemove deletes the scratch file however this function leaves, a throwing write or read
    // included; errors from the removal are ignored.
    struct TRemove {
        std::filesystem::path Path;
        ~TRemove()
        {
            std::error_code ignored;
            std::filesystem::remove(Path, ignored);
        }
    } remove{scratch};
    WriteXlsBiff8(book, scratch.string());
    std::optional<std::vector<std::uint8_t>> stream =
        TCompoundFileReader(scratch.string()).ReadStream(u"Workbook");
    if (!stream)
        throw EXlsError("Internal error: the new sheets were not written.");
    return *stream;
}

// The new sheets' styles taken into the workbook: the numbers their records use mapped
// to the numbers they get there.
struct TStyleMapping {
    std::map<std::uint16_t, std::uint16_t> Fonts;
    std::map<std::uint16_t, std::uint16_t> Formats;
    std::size_t XfBase = 0;  // the workbook's XF count: the first new cell XF
    std::vector<std::uint8_t> FontRecords, FormatRecords, XfRecords;

    // Our style XFs 0..14 are used as the workbook's own; our cell XFs go after the workbook's
    // XFs. E.g. with XfBase 40, our 15 becomes 40 and our 17 becomes 42.
    std::uint16_t Xf(std::uint16_t ours) const
    {
        return ours < StyleXfs ? ours : static_cast<std::uint16_t>(XfBase + ours - StyleXfs);
    }
};

}  // namespace

// Checks the whole file in the constructor so that Append only has to rebuild the stream: any
// storage is refused, and every stream besides the workbook is kept whole to be written back.
TXlsAppendTarget::TXlsAppendTarget(const std::string& path) : Path(path)
{
    const TCompoundFileReader file(path);
    bool workbook = false;
    bool oldBook = false;
    for (const auto& entry : file.RootEntries()) {
        const std::string name = Biff8::Utf16ToUtf8(entry.Name);
        if (entry.Storage)
            throw EXlsAppendRefused("工作簿中含有宏、嵌入对象或其他无法原样保留的内容（" +
                                    name + "），为了不丢失它们，没有追加");
        // ASCII-only upper-casing, matching the case-insensitive lookup that ReadStream does.
        std::u16string upper = entry.Name;
        for (char16_t& c : upper)
            if (c >= u'a' && c <= u'z')
                c = static_cast<char16_t>(c - 32);
        if (upper == u"WORKBOOK") {
            workbook = true;
        } else if (upper == u"BOOK") {
            oldBook = true;
        } else {
            std::optional<std::vector<std::uint8_t>> bytes = file.ReadStream(entry.Name);
            if (!bytes)
                Damaged(path, "找不到数据流 " + name);
            OtherStreams.emplace_back(entry.Name, std::move(*bytes));
        }
    }
    // A "Book" stream without a "Workbook" stream belongs to an older format, which is refused
    // instead of reported as no workbook.
    if (!workbook && oldBook)
        throw EXlsAppendRefused("这是 Excel 95 或更早版本的工作簿，追加会丢失内容；请先另存为 "
                                "Excel 97-2003 工作簿");
    if (!workbook)
        ThrowXlsNotWorkbook(path);
    // ReadStream compares names without ASCII case, so it finds the entry counted as WORKBOOK
    // above.
    Stream = *file.ReadStream(u"Workbook");

    // The globals: BOF of a BIFF8 workbook, then records up to their EOF.
    if (Stream.size() < 8 || Get16(Stream, 0) != BofType || Get16(Stream, 2) < 4)
        ThrowXlsNotWorkbook(path);
    if (Get16(Stream, 4) != Biff8Version || Get16(Stream, 6) != GlobalsKind)
        throw EXlsAppendRefused("这不是 Excel 97-2003 格式的工作簿，追加会丢失内容");
    // Every globals record is kept with its offset and size until the first EOF; a FILEPASS
    // anywhere in the globals means the records that follow are encrypted.
    std::size_t at = 0;
    while (true) {
        if (at + 4 > Stream.size())
            Damaged(path, "工作簿全局数据没有结束记录");
        TRecord record{Get16(Stream, at), at, Get16(Stream, at + 2)};
        if (at + 4 + record.Size > Stream.size())
            Damaged(path, "记录超出了工作簿数据流");
        if (record.Type == FilePassType)
            throw EXlsAppendRefused("工作簿已加密，无法在不解密的情况下追加");
        Globals.push_back(record);
        at += 4 + record.Size;
        if (record.Type == EofType)
            break;
    }
    // The first byte after the globals; sheet positions must not point before it, and Append
    // shifts everything from here on.
    GlobalsEnd = at;
    for (const TRecord& record : Globals) {
        if (record.Type != BoundSheetType)
            continue;
        // BOUNDSHEET data: a 4-byte stream position, 2 bytes of flags, a character count, a
        // wideness flag (bit 0 set for UTF-16), then the name. E.g. a narrow six-letter name needs
        // 8 + 6 = 14 bytes.
        const std::size_t data = record.Offset + 4;
        if (record.Size < 8)
            Damaged(path, "工作表目录记录太短");
        const std::uint32_t position = Get32(Stream, data);
        if (position < GlobalsEnd || position + 4 > Stream.size())
            Damaged(path, "工作表的位置超出了工作簿数据流");
        const std::size_t count = Stream[data + 6];
        const bool wide = Stream[data + 7] & 1;
        if (8 + count * (wide ? 2 : 1) > record.Size)
            Damaged(path, "工作表名称超出了记录");
        std::u16string name;
        for (std::size_t i = 0; i < count; ++i)
            name += wide ? static_cast<char16_t>(Get16(Stream, data + 8 + 2 * i))
                         : static_cast<char16_t>(Stream[data + 8 + i]);
        Names.push_back(Biff8::Utf16ToUtf8(name));
        // Every sheet must be whole, or its records could not be carried over.
        Substream(Stream, position, path);
    }
    // Append places new records after the last XF and needs at least one.
    if (std::none_of(Globals.begin(), Globals.end(),
                     [](const TRecord& r) { return r.Type == XfType; }))
        Damaged(path, "工作簿中没有单元格格式记录");
}

void TXlsAppendTarget::Append(const TXlsWorkbook& additions) const
{
    // Our writer's globals give the new fonts, formats, XFs and BOUNDSHEETs; their sheets are
    // taken from the positions in those BOUNDSHEETs.
    const std::vector<std::uint8_t> ours = StreamOf(additions);
    const std::vector<std::pair<std::uint16_t, std::size_t>> ourGlobals = Substream(ours, 0, "");

    // The workbook's own numbering: fonts (index 4 does not exist), formats, cell styles.
    std::size_t fontCount = 0;
    // Starts at 163, so new custom formats get 164 or more even in a workbook without FORMAT
    // records; with 164 and 165 taken they get 166, 167 and on.
    std::uint16_t lastFormat = FirstCustomFormat - 1;
    std::size_t xfCount = 0;
    std::optional<std::size_t> lastFontRecord, lastFormatRecord, lastXfRecord, lastSheetRecord,
        firstXfRecord;
    for (std::size_t i = 0; i < Globals.size(); ++i) {
        const TRecord& record = Globals[i];
        if (record.Type == FontType) {
            ++fontCount;
            lastFontRecord = i;
        } else if (record.Type == FormatType && record.Size >= 2) {
            lastFormat = std::max(lastFormat, Get16(Stream, record.Offset + 4));
            lastFormatRecord = i;
        } else if (record.Type == XfType) {
            ++xfCount;
            lastXfRecord = i;
            if (!firstXfRecord)
                firstXfRecord = i;
        } else if (record.Type == BoundSheetType) {
            lastSheetRecord = i;
        }
    }

    TStyleMapping styles;
    styles.XfBase = xfCount;
    std::size_t ourFonts = 0;
    std::size_t ourXfs = 0;
    std::vector<std::size_t> ourSheets;
    for (const auto& [type, at] : ourGlobals) {
        if (type == FontType) {
            // Font record position p has index p below 4 and p + 1 from 4 on. E.g. a workbook with
            // 6 fonts: our font 0 (position 6 overall) becomes index 7, our font 5 (position 4 of
            // ours, 10 overall) becomes 11.
            const auto index = [](std::size_t position) {
                return static_cast<std::uint16_t>(position < 4 ? position : position + 1);
            };
            // All of our fonts are appended, the first four included, so every font index our XFs
            // use has an entry in the map.
            styles.Fonts[index(ourFonts)] = index(fontCount + ourFonts);
            ++ourFonts;
            const std::vector<std::uint8_t> record = RecordBytes(ours, at);
            styles.FontRecords.insert(styles.FontRecords.end(), record.begin(), record.end());
        } else if (type == FormatType) {
            std::vector<std::uint8_t> record = RecordBytes(ours, at);
            const std::uint16_t id = Get16(record, 4);
            // A built-in format keeps its number and needs no record.
            if (id < FirstCustomFormat)
                continue;
            styles.Formats[id] = ++lastFormat;
            Set16(record, 4, lastFormat);
            styles.FormatRecords.insert(styles.FormatRecords.end(), record.begin(), record.end());
        } else if (type == BoundSheetType) {
            ourSheets.push_back(Get32(ours, at + 4));
        }
    }
    // A second pass, because each XF needs the complete font and format maps; our first 15 XFs are
    // styles and are replaced by the workbook's.
    for (const auto& [type, at] : ourGlobals) {
        if (type != XfType || ourXfs++ < StyleXfs)
            continue;
        std::vector<std::uint8_t> record = RecordBytes(ours, at);
        // Record offset 4 is the XF's font index and offset 6 its format id.
        Set16(record, 4, styles.Fonts.at(Get16(record, 4)));
        const std::uint16_t format = Get16(record, 6);
        if (format >= FirstCustomFormat)
            Set16(record, 6, styles.Formats.at(format));
        styles.XfRecords.insert(styles.XfRecords.end(), record.begin(), record.end());
    }
    // Counts only the cell XFs that get added. E.g. 4040 existing plus 30 of ours, 15 of them
    // styles, gives 4055, which is refused.
    if (xfCount + (ourXfs - std::min(ourXfs, std::size_t(StyleXfs))) > MaxXfs)
        throw EXlsAppendRefused("工作簿中的单元格格式太多，再追加就超过了 Excel 97 的 " +
                                std::to_string(MaxXfs) + " 个");

    // The new sheets' records, renumbered; texts inline, so the string table stays.
    std::vector<std::vector<std::uint8_t>> sheets;
    // Each new sheet is rebuilt record by record, with every XF number it holds mapped through
    // styles.Xf.
    for (std::size_t position : ourSheets) {
        std::vector<std::uint8_t> sheet;
        for (const auto& [type, at] : Substream(ours, position, "")) {
            std::vector<std::uint8_t> record = RecordBytes(ours, at);
            switch (type) {
                case IndexType:
                case DbCellType:
                    continue;  // optional, and their offsets would not hold
                case BlankType:
                case NumberType:
                case RkType:
                case BoolErrType:
                    // In BLANK, NUMBER, RK and BOOLERR, record offset 8 is the cell's XF, after
                    // the row and column.
                    Set16(record, 8, styles.Xf(Get16(record, 8)));
                    break;
                case ColInfoType:
                    // COLINFO holds its XF at record offset 10, after the column range and width.
                    Set16(record, 10, styles.Xf(Get16(record, 10)));
                    break;
                case RowType:
                    // Bit 0x80 of the option byte marks a row with its own format. The XF is the
                    // low 12 bits of the field at offset 18, and the high 4 bits are kept.
                    if (record[16] & 0x80) {  // the row has a format of its own
                        const std::uint16_t field = Get16(record, 18);
                        Set16(record, 18,
                              static_cast<std::uint16_t>((field & 0xF000) |
                                                         (styles.Xf(field & 0x0FFF) & 0x0FFF)));
                    }
                    break;
                case LabelSstType: {
                    // Record offset 10 is the index into our string table, which is looked up in
                    // additions.Strings() so the text can be written inline.
                    const std::u16string text =
                        Biff8::Utf8ToUtf16(additions.Strings().at(Get32(record, 10)));
                    if (text.size() > MaxLabelCharacters)
                        throw EXlsAppendRefused("报表中有超过 255 个字符的文字，无法追加到已有的工作簿");
                    // Keeps row, column and XF, 6 bytes, and maps the XF at data offset 4; then a
                    // 16-bit character count, a flag byte (0 for 8-bit, 1 for UTF-16) and the
                    // characters.
                    std::vector<std::uint8_t> data(record.begin() + 4, record.begin() + 10);
                    Set16(data, 4, styles.Xf(Get16(data, 4)));
                    data.push_back(static_cast<std::uint8_t>(text.size()));
                    data.push_back(static_cast<std::uint8_t>(text.size() >> 8));
                    const bool narrow = Biff8::IsCompressible(text);
                    data.push_back(narrow ? 0 : 1);
                    for (char16_t c : text) {
                        data.push_back(static_cast<std::uint8_t>(c));
                        if (!narrow)
                            data.push_back(static_cast<std::uint8_t>(c >> 8));
                    }
                    record = MakeRecord(LabelType, data);
                    break;
                }
                default:
                    break;
            }
            sheet.insert(sheet.end(), record.begin(), record.end());
        }
        sheets.push_back(std::move(sheet));
    }
    std::vector<std::vector<std::uint8_t>> sheetEntries;  // BOUNDSHEET records, position 0
    for (const auto& [type, at] : ourGlobals)
        if (type == BoundSheetType)
            sheetEntries.push_back(RecordBytes(ours, at));

    // The globals with the new records after the last of their kind; where each old
    // record went, for the offsets that point into them.
    const std::size_t sheetTotal = Names.size() + sheets.size();
    std::vector<std::uint8_t> globals;
    std::vector<std::size_t> moved(Globals.size());
    std::vector<std::size_t> newEntries;  // where the new BOUNDSHEETs' positions go
    std::optional<std::size_t> extSst;
    const auto append = [&](const std::vector<std::uint8_t>& bytes) {
        globals.insert(globals.end(), bytes.begin(), bytes.end());
    };
    for (std::size_t i = 0; i < Globals.size(); ++i) {
        const TRecord& record = Globals[i];
        // With no FORMAT records in the workbook, the new ones go just before the first XF, where
        // the format records belong.
        if (!lastFormatRecord && firstXfRecord == i)
            append(styles.FormatRecords);
        // Where the old record now begins; relocate uses this to move offsets that point into the
        // globals.
        moved[i] = globals.size();
        std::vector<std::uint8_t> bytes = RecordBytes(Stream, record.Offset);
        // A 4-byte SUPBOOK whose second field is 0x0401 is the workbook's reference to itself.
        if (record.Type == SupBookType && record.Size == 4 && Get16(bytes, 6) == 0x0401)
            Set16(bytes, 4, static_cast<std::uint16_t>(sheetTotal));  // the workbook's own
        // TABID holds one 16-bit id per sheet. The new sheets get ids after the largest, e.g. 1,
        // 2, 3 followed by 4, 5, and the record length is updated.
        if (record.Type == TabIdType && record.Size == 2 * Names.size()) {
            std::uint16_t id = 0;
            for (std::size_t k = 0; k < Names.size(); ++k)
                id = std::max(id, Get16(bytes, 4 + 2 * k));
            for (std::size_t k = 0; k < sheets.size(); ++k) {
                bytes.push_back(static_cast<std::uint8_t>(++id));
                bytes.push_back(static_cast<std::uint8_t>(id >> 8));
            }
            Set16(bytes, 2, static_cast<std::uint16_t>(bytes.size() - 4));
        }
        // Records where EXTSST lands in the new globals; its offsets are fixed once the globals
        // are complete.
        if (record.Type == ExtSstType)
            extSst = globals.size();
        append(bytes);
        if (lastFontRecord == i)
            append(styles.FontRecords);
        if (lastFormatRecord == i)
            append(styles.FormatRecords);
        if (lastXfRecord == i)
            append(styles.XfRecords);
        // New BOUNDSHEETs follow the last old one, or the last XF when there is none. Each
        // position field, 4 bytes into its record, is filled once the sheet's place is known.
        if (lastSheetRecord == i || (!lastSheetRecord && lastXfRecord == i))
            for (const std::vector<std::uint8_t>& entry : sheetEntries) {
                newEntries.push_back(globals.size() + 4);
                append(entry);
            }
    }
    // An offset into the old stream, in the new one.
    const std::ptrdiff_t shift =
        static_cast<std::ptrdiff_t>(globals.size()) - static_cast<std::ptrdiff_t>(GlobalsEnd);
    // Within the globals, an offset keeps its distance from the start of the last record at or
    // before it, which is found by searching backwards.
    const auto relocate = [&](std::uint32_t old) -> std::uint32_t {
        if (old >= GlobalsEnd)
            return static_cast<std::uint32_t>(old + shift);
        for (std::size_t i = Globals.size(); i-- > 0;)
            if (Globals[i].Offset <= old)
                return static_cast<std::uint32_t>(moved[i] + (old - Globals[i].Offset));
        return old;
    };
    for (std::size_t i = 0; i < Globals.size(); ++i)
        if (Globals[i].Type == BoundSheetType)
            Set32(globals, moved[i] + 4, relocate(Get32(Stream, Globals[i].Offset + 4)));
    // EXTSST data starts with a 2-byte bucket size, then 8-byte entries, each beginning with a
    // 4-byte stream offset into the string table.
    if (extSst) {
        const std::size_t size = Get16(globals, *extSst + 2);
        for (std::size_t at = *extSst + 6; at + 8 <= *extSst + 4 + size; at += 8)
            Set32(globals, at, relocate(Get32(globals, at)));
    }

    // The old sheets as they are, but for the row block indexes' stream offsets.
    std::vector<std::uint8_t> rest(Stream.begin() + static_cast<std::ptrdiff_t>(GlobalsEnd),
                                   Stream.end());
    for (const TRecord& record : Globals) {
        if (record.Type != BoundSheetType)
            continue;
        // depth keeps the INDEX of the sheet itself and skips those of substreams nested inside
        // it.
        int depth = 0;
        for (const auto& [type, at] : Substream(Stream, Get32(Stream, record.Offset + 4), Path)) {
            depth += type == BofType;
            depth -= type == EofType;
            if (type != IndexType || depth != 1)
                continue;
            // The position of the column width record, then those of the row blocks.
            const std::size_t size = Get16(Stream, at + 2);
            // INDEX data has 12 bytes before its offsets. Zero entries are left alone, and k -
            // GlobalsEnd is the same byte in rest, because every sheet lies after the globals.
            for (std::size_t k = at + 4 + 12; k + 4 <= at + 4 + size; k += 4)
                if (Get32(Stream, k) != 0)
                    Set32(rest, k - GlobalsEnd, relocate(Get32(Stream, k)));
        }
    }

    std::vector<std::uint8_t> stream = std::move(globals);
    stream.insert(stream.end(), rest.begin(), rest.end());
    // New sheets go after the old ones; each BOUNDSHEET gets the stream length just before its
    // sheet is appended.
    for (std::size_t k = 0; k < sheets.size(); ++k) {
        Set32(stream, newEntries[k], static_cast<std::uint32_t>(stream.size()));
        stream.insert(stream.end(), sheets[k].begin(), sheets[k].end());
    }

    // The writer replaces the file only at Commit, so an exception before that leaves the workbook
    // as it was.
    TCompoundFileWriter file(Path);
    file.Write(stream);
    // The kept streams, such as document properties, go back under their own names.
    for (const auto& [name, bytes] : OtherStreams) file.AddStream(name, bytes);
    file.Commit();
}
