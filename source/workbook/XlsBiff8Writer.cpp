// The Excel 97 writer: the workbook globals, then each sheet, in one "Workbook" stream.
#include "CompoundFile.h"
#include "XlsBiff8.h"

namespace {

using namespace Biff8;

std::uint32_t CountTextCells(const TXlsWorkbook& book)
{
    std::uint32_t count = 0;
    for (int i = 0; i < book.SheetCount(); ++i) {
        for (const TXlsRow& row : book.Sheet(i).RowData()) {
            for (const TXlsCell& cell : row.Cells) count += cell.Kind == TXlsCellKind::Text;
        }
    }
    return count;
}

void WriteWorkbookStart(TRecordBuffer& out)
{
    out.Begin(BofRecord);
    for (std::uint16_t field : {0x0600, 0x0005, 0x0DBB, 0x07CC})  // BIFF8 workbook globals
        out.U16(field);
    out.U32(0);
    out.U32(6);
    out.End();

    out.Begin(CodePageRecord);
    out.U16(1200);  // UTF-16
    out.End();

    // Window position and size in twips, first sheet shown, one selected, tab bar 60 %.
    out.Begin(Window1Record);
    for (std::uint16_t field : {0, 0, 0x4000, 0x2000, 0x0038, 0, 0, 1, 600}) out.U16(field);
    out.End();
}

// Returns the offset of each BOUNDSHEET's sheet position, filled in once it is known.
std::vector<std::size_t> WriteSheetList(TRecordBuffer& out, const TXlsWorkbook& book)
{
    std::vector<std::size_t> slots;
    for (int i = 0; i < book.SheetCount(); ++i) {
        out.Begin(BoundSheetRecord);
        slots.push_back(out.Size());
        out.U32(0);
        out.U8(0);  // visible
        out.U8(0);  // worksheet
        PutString(out, Utf8ToUtf16(book.Sheet(i).Name()), true);
        out.End();
    }
    return slots;
}

}  // namespace

void WriteXlsBiff8(const TXlsWorkbook& book, const std::string& path)
{
    book.CheckFits(TXlsFileFormat::Excel97);
    const TStyleTable styles(book);
    TRecordBuffer globals;
    WriteWorkbookStart(globals);
    styles.Write(globals);
    const std::vector<std::size_t> slots = WriteSheetList(globals, book);
    // The globals open the stream, so their offsets are stream offsets.
    WriteSharedStrings(globals, 0, book.Strings(), CountTextCells(book));
    globals.Begin(EofRecord);
    globals.End();

    TCompoundFileWriter file(path);
    file.Write(globals.Data());
    for (int i = 0; i < book.SheetCount(); ++i) {
        const auto start = static_cast<std::uint32_t>(file.Size());
        const std::uint8_t position[4] = {
            static_cast<std::uint8_t>(start), static_cast<std::uint8_t>(start >> 8),
            static_cast<std::uint8_t>(start >> 16), static_cast<std::uint8_t>(start >> 24)};
        WriteSheet(file, book.Sheet(i), styles, i == 0);
        file.Patch(slots[i], position, sizeof position);
    }
    file.Commit();
}
