// One worksheet's substream: settings, rows in blocks of 32 with their DBCELL records, the
// window, frozen panes and merged areas.
#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>

#include "CompoundFile.h"
#include "XlsBiff8.h"

namespace Biff8 {

namespace {

constexpr std::uint16_t DefaultRowTwips = 255;  // the default font's row, 12.75 points
constexpr std::uint16_t DefaultColumnChars = 8;
constexpr std::uint16_t MaxRowTwips = 8180;  // 409 points
constexpr long MaxColumnWidth = 255 * 256;
constexpr int RowsPerBlock = 32;
constexpr std::size_t MergedAreasPerRecord = 1026;  // fills one record
constexpr std::uint8_t NumError = 0x24;             // #NUM!

bool NeedsRowRecord(const TXlsRow& row)
{
    return !row.Cells.empty() || row.Height > 0 || row.OutlineLevel > 0;
}

// The 30-bit compact form of a number when it holds the value exactly: an integer, an integer
// divided by 100, or a double whose lowest 34 bits are zero.
std::optional<std::uint32_t> RkValue(double value)
{
    constexpr double limit = 1 << 29;
    auto encode = [](double integer, std::uint32_t flags) {
        return (static_cast<std::uint32_t>(static_cast<std::int32_t>(integer)) << 2) | flags;
    };
    // Negative zero survives only the floating form.
    if (!(value == 0 && std::signbit(value))) {
        if (value == std::trunc(value) && value >= -limit && value < limit)
            return encode(value, 2);
        double hundred = value * 100;
        if (hundred == std::trunc(hundred) && hundred >= -limit && hundred < limit &&
            hundred / 100 == value)
            return encode(hundred, 3);
    }
    auto bits = std::bit_cast<std::uint64_t>(value);
    if ((bits & 0x3FFFFFFFFull) == 0)
        return static_cast<std::uint32_t>(bits >> 32);
    return std::nullopt;
}

struct TColumnInfo {
    std::uint16_t Width;
    bool Hidden;
    bool operator==(const TColumnInfo&) const = default;
};

// Widths count 1/256 of the default font's '0', which is 7 pixels wide. A hidden column keeps
// the default width, so it comes back at a usable size when shown again.
std::optional<TColumnInfo> ColumnInfoOf(const TXlsColumn& column)
{
    if (column.Hidden)
        return TColumnInfo{DefaultColumnChars * 256, true};
    if (column.Width <= 0)
        return std::nullopt;
    long width = std::lround(column.Width * 256.0 / 7);
    return TColumnInfo{static_cast<std::uint16_t>(std::min(width, MaxColumnWidth)), false};
}

class TSheetWriter {
public:
    TSheetWriter(TCompoundFileWriter& file, const TXlsSheet& sheet, const TStyleTable& styles,
                 bool first)
        : File(file), Sheet(sheet), Styles(styles), First(first)
    {
    }

    void Write()
    {
        CollectBlocks();
        WriteHead();
        for (const auto& block : Blocks) WriteBlock(block);
        WriteTail();
        PatchIndex();
    }

private:
    std::uint64_t Position() const { return File.Size() + Out.Size(); }
    void Flush()
    {
        File.Write(Out.Data());
        Out.Clear();
    }

    void CollectBlocks();
    void WriteHead();
    void WriteColumns();
    void WriteBlock(const std::vector<int>& rows);
    void WriteRow(int row);
    void WriteCell(int row, const TXlsCell& cell);
    void WriteCellStart(std::uint16_t type, int row, const TXlsCell& cell);
    void WriteTail();
    void WriteMergedAreas();
    void PatchIndex();

    TCompoundFileWriter& File;
    const TXlsSheet& Sheet;
    const TStyleTable& Styles;
    bool First;
    TRecordBuffer Out;
    std::vector<std::vector<int>> Blocks;  // rows with a ROW record, by 32-row range
    std::uint64_t IndexAt = 0;
    std::uint64_t DefColWidthAt = 0;
    std::vector<std::uint32_t> DbCells;
};

void TSheetWriter::CollectBlocks()
{
    const std::vector<TXlsRow>& rows = Sheet.RowData();
    for (int row = 0; row < Sheet.RowCount(); ++row) {
        if (!NeedsRowRecord(rows[row]))
            continue;
        if (Blocks.empty() || Blocks.back().back() / RowsPerBlock != row / RowsPerBlock)
            Blocks.emplace_back();
        Blocks.back().push_back(row);
    }
}

void TSheetWriter::WriteHead()
{
    Out.Begin(BofRecord);
    for (std::uint16_t field : {0x0600, 0x0010, 0x0DBB, 0x07CC})  // BIFF8 worksheet
        Out.U16(field);
    Out.U32(0);
    Out.U32(6);
    Out.End();

    // The offsets are known once the rows are written; PatchIndex fills them in.
    IndexAt = Position();
    Out.Begin(IndexRecord);
    for (std::size_t i = 0; i < 4 + Blocks.size(); ++i) Out.U32(0);
    Out.End();

    const int levels = Sheet.MaxRowOutlineLevel();
    Out.Begin(GutsRecord);
    Out.U16(static_cast<std::uint16_t>(levels ? 14 * (levels + 1) + 1 : 0));
    Out.U16(0);
    Out.U16(static_cast<std::uint16_t>(levels ? levels + 1 : 0));
    Out.U16(0);
    Out.End();

    Out.Begin(DefaultRowHeightRecord);
    Out.U16(0);
    Out.U16(DefaultRowTwips);
    Out.End();

    // Automatic page breaks shown, summary columns right, outline symbols shown.
    Out.Begin(WsBoolRecord);
    Out.U16(0x0001 | 0x0080 | 0x0400 | (Sheet.HasSummaryRowsBelow() ? 0x0040 : 0));
    Out.End();

    DefColWidthAt = Position();
    Out.Begin(DefColWidthRecord);
    Out.U16(DefaultColumnChars);
    Out.End();
    WriteColumns();

    Out.Begin(DimensionsRecord);
    Out.U32(0);
    Out.U32(static_cast<std::uint32_t>(Sheet.RowCount()));
    Out.U16(0);
    Out.U16(static_cast<std::uint16_t>(Sheet.ColumnCount()));
    Out.U16(0);
    Out.End();
    Flush();
}

void TSheetWriter::WriteColumns()
{
    const std::vector<TXlsColumn>& columns = Sheet.ColumnData();
    for (std::size_t first = 0; first < columns.size();) {
        std::optional<TColumnInfo> info = ColumnInfoOf(columns[first]);
        std::size_t last = first;
        while (last + 1 < columns.size() && ColumnInfoOf(columns[last + 1]) == info) ++last;
        if (info) {
            Out.Begin(ColInfoRecord);
            Out.U16(static_cast<std::uint16_t>(first));
            Out.U16(static_cast<std::uint16_t>(last));
            Out.U16(info->Width);
            Out.U16(TStyleTable::DefaultXf);
            Out.U16(info->Hidden ? 0x0001 : 0x0002);  // hidden, or a width of its own
            Out.U16(0);
            Out.End();
        }
        first = last + 1;
    }
}

void TSheetWriter::WriteBlock(const std::vector<int>& rows)
{
    const std::uint64_t firstRow = Position();
    for (int row : rows) WriteRow(row);
    // Offsets of each row's first cell: the first from the end of the first ROW record, the
    // others from the previous row's first cell. A row without cells starts where the next does.
    const std::uint64_t firstRowEnd = firstRow + 4 + 16;
    std::vector<std::uint64_t> cellStarts;
    for (int row : rows) {
        cellStarts.push_back(Position());
        for (const TXlsCell& cell : Sheet.RowData()[row].Cells) WriteCell(row, cell);
    }
    const std::uint64_t dbCell = Position();
    Out.Begin(DbCellRecord);
    Out.U32(static_cast<std::uint32_t>(dbCell - firstRow));
    std::uint64_t previous = firstRowEnd;
    for (std::uint64_t start : cellStarts) {
        Out.U16(static_cast<std::uint16_t>(start - previous));
        previous = start;
    }
    Out.End();
    DbCells.push_back(static_cast<std::uint32_t>(dbCell));
    Flush();
}

void TSheetWriter::WriteRow(int row)
{
    const TXlsRow& data = Sheet.RowData()[row];
    const bool custom = data.Height > 0;
    Out.Begin(RowRecord);
    Out.U16(static_cast<std::uint16_t>(row));
    Out.U16(data.Cells.empty() ? 0 : data.Cells.front().Column);
    Out.U16(data.Cells.empty() ? 0 : data.Cells.back().Column + 1);
    Out.U16(custom ? std::min<int>(data.Height * 15, MaxRowTwips) : DefaultRowTwips);
    Out.U16(0);
    Out.U16(0);
    // Outline level, the bit that is always set, and whether the height is the row's own.
    Out.U16(static_cast<std::uint16_t>((data.OutlineLevel & 7) | 0x0100 | (custom ? 0x0040 : 0)));
    Out.U16(TStyleTable::DefaultXf);
    Out.End();
}

void TSheetWriter::WriteCellStart(std::uint16_t type, int row, const TXlsCell& cell)
{
    Out.Begin(type);
    Out.U16(static_cast<std::uint16_t>(row));
    Out.U16(cell.Column);
    Out.U16(Styles.CellXf(cell.Format));
}

void TSheetWriter::WriteCell(int row, const TXlsCell& cell)
{
    switch (cell.Kind) {
        case TXlsCellKind::Number:
            if (!std::isfinite(cell.Number)) {
                // No number in the file stands for these; the error value says what happened.
                WriteCellStart(BoolErrRecord, row, cell);
                Out.U8(NumError);
                Out.U8(1);
            } else if (auto rk = RkValue(cell.Number)) {
                WriteCellStart(RkRecord, row, cell);
                Out.U32(*rk);
            } else {
                WriteCellStart(NumberRecord, row, cell);
                Out.F64(cell.Number);
            }
            break;
        case TXlsCellKind::Text:
            WriteCellStart(LabelSstRecord, row, cell);
            Out.U32(cell.Text);
            break;
        case TXlsCellKind::Boolean:
            WriteCellStart(BoolErrRecord, row, cell);
            Out.U8(cell.Boolean ? 1 : 0);
            Out.U8(0);
            break;
        case TXlsCellKind::Blank:
            WriteCellStart(BlankRecord, row, cell);
            break;
    }
    Out.End();
}

void TSheetWriter::WriteTail()
{
    const int frozen = std::min(Sheet.FrozenRowCount(), 65535);
    std::uint16_t options =
        0x0004 | 0x0010 | 0x0020 | 0x0080;  // headers, zeros, auto colour, outline
    if (Sheet.ShowsGridlines())
        options |= 0x0002;
    if (frozen > 0)
        options |= 0x0008 | 0x0100;  // frozen, without a split bar
    if (First)
        options |= 0x0200 | 0x0400;  // selected and shown
    Out.Begin(Window2Record);
    Out.U16(options);
    for (std::uint16_t field : {0, 0, 0x40, 0, 0, 0, 0, 0})  // top-left cell, header colour
        Out.U16(field);
    Out.End();

    if (frozen > 0) {
        Out.Begin(PaneRecord);
        Out.U16(0);
        Out.U16(static_cast<std::uint16_t>(frozen));
        Out.U16(static_cast<std::uint16_t>(frozen));  // first row of the lower pane
        Out.U16(0);
        Out.U8(2);  // the lower pane is active
        Out.U8(0);
        Out.End();
    }
    WriteMergedAreas();
    Out.Begin(EofRecord);
    Out.End();
    Flush();
}

void TSheetWriter::WriteMergedAreas()
{
    const std::vector<TXlsMergedArea>& areas = Sheet.MergedAreas();
    for (std::size_t first = 0; first < areas.size(); first += MergedAreasPerRecord) {
        std::size_t count = std::min(MergedAreasPerRecord, areas.size() - first);
        Out.Begin(MergedCellsRecord);
        Out.U16(static_cast<std::uint16_t>(count));
        for (std::size_t i = first; i < first + count; ++i) {
            for (int value :
                 {areas[i].FirstRow, areas[i].LastRow, areas[i].FirstColumn, areas[i].LastColumn})
                Out.U16(static_cast<std::uint16_t>(value));
        }
        Out.End();
    }
}

void TSheetWriter::PatchIndex()
{
    TRecordBuffer index;
    index.U32(0);
    index.U32(Blocks.empty() ? 0 : static_cast<std::uint32_t>(Blocks.front().front()));
    index.U32(Blocks.empty() ? 0 : static_cast<std::uint32_t>(Blocks.back().back() + 1));
    index.U32(static_cast<std::uint32_t>(DefColWidthAt));
    for (std::uint32_t offset : DbCells) index.U32(offset);
    File.Patch(IndexAt + 4, index.Data().data(), index.Size());
}

}  // namespace

void WriteSheet(TCompoundFileWriter& file, const TXlsSheet& sheet, const TStyleTable& styles,
                bool firstSheet)
{
    TSheetWriter(file, sheet, styles, firstSheet).Write();
}

}  // namespace Biff8
