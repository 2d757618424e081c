// What the grid writer puts on the sheets, read from the workbook it builds: which rows
// and columns, typed values, merged areas, the outline, and sheets beyond the first.
#include <gtest/gtest.h>

#include <string>

#include "FakeGridContent.h"
#include "KDMDBGridUtils.h"
#include "KDMInterface.h"

namespace {

using Kind = TKDMGridRowKind;

std::string TextAt(const TXlsWorkbook& book, const TXlsSheet& sheet, int row, int column)
{
    const TXlsCell* cell = sheet.Cell(row, column);
    if (!cell)
        return "<none>";
    switch (cell->Kind) {
        case TXlsCellKind::Text:
            // cell->Text is an index into the workbook's shared string table, not the text itself.
            return book.Strings()[cell->Text];
        case TXlsCellKind::Number:
            return "#" + QString::number(cell->Number, 'g', 17).toStdString();
        case TXlsCellKind::Boolean:
            return cell->Boolean ? "TRUE" : "FALSE";
        case TXlsCellKind::Blank:
            // A blank cell leaves the switch and takes the shared "<blank>" return below.
            break;
    }
    return "<blank>";
}

std::vector<std::string> RowTexts(const TKDMDBGridToExcel& writer, int sheetIndex, int row)
{
    const TXlsSheet& sheet = writer.Workbook().Sheet(sheetIndex);
    std::vector<std::string> texts;
    for (int c = 0; c < sheet.ColumnCount(); ++c)
        texts.push_back(TextAt(writer.Workbook(), sheet, row, c));
    return texts;
}

// Five columns, the first a pure fixed column (a row number) and the second a fixed data
// column, under one title row.
TFakeGridContent FiveColumns(bool levelColumn)
{
    TFakeGridContent grid;
    // The zero width marks the fourth column as hidden; the width test expects it written with
    // width 0 and Hidden set, not dropped.
    grid.Widths = {30, 60, 70, 0, 80};
    // With Fixed = 2 and FixedData = 1, only the first fixed column is pure, so turning
    // IncludeFixedCol off removes just the row-number column.
    grid.Fixed = 2;
    grid.FixedData = 1;
    grid.LevelColumn = levelColumn;
    grid.Add(Kind::Title, 0, {"号", "名称", "挖方", "隐藏", "填方"});
    grid.Add(Kind::Record, 0, {"1", "FG1_1", "2", "x", "3"});
    // This record sits at level 1, and with the level column on it reads "#2" there, one more than
    // its level.
    grid.Add(Kind::Record, 1, {"2", "FG1_1:1_1", "4", "y", "5"});
    return grid;
}

TEST(KDMDBGridToExcel, ColumnsFollowTheFixedColumnsAndTheLevelColumn)
{
    struct TCase {
        bool Level;
        bool IncludeFixed;
        std::vector<std::string> Title;
        std::vector<std::string> Child;
    };
    // Row 0 is the title, row 2 the child record. The level column lands after the row-number
    // column and before the fixed data column, so with the level column on and fixed columns off
    // the row starts with 级别 then 名称.
    const std::vector<TCase> cases = {
        {false, true, {"号", "名称", "挖方", "隐藏", "填方"}, {"2", "FG1_1:1_1", "4", "y", "5"}},
        {false, false, {"名称", "挖方", "隐藏", "填方"}, {"FG1_1:1_1", "4", "y", "5"}},
        {true,
         true,
         {"号", "级别", "名称", "挖方", "隐藏", "填方"},
         {"2", "#2", "FG1_1:1_1", "4", "y", "5"}},
        {true, false, {"级别", "名称", "挖方", "隐藏", "填方"}, {"#2", "FG1_1:1_1", "4", "y", "5"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.Level << " fixed " << c.IncludeFixed);
        TFakeGridContent grid = FiveColumns(c.Level);
        TKDMDBGridToExcel writer;
        writer.IncludeFixedCol = c.IncludeFixed;
        writer.Fill(grid);
        EXPECT_EQ(RowTexts(writer, 0, 0), c.Title);
        EXPECT_EQ(RowTexts(writer, 0, 2), c.Child);
    }
}

TEST(KDMDBGridToExcel, ColumnWidthsHiddenColumnsAndTheLevelColumnWidth)
{
    TFakeGridContent grid = FiveColumns(true);
    TKDMDBGridToExcel writer;
    // The row-number column is dropped and the level column added, so the sheet still has five
    // columns; the level column gets width 40 whatever the dropped column's width was.
    writer.IncludeFixedCol = false;
    writer.Fill(grid);
    const std::vector<TXlsColumn>& columns = writer.Workbook().Sheet(0).ColumnData();
    ASSERT_EQ(columns.size(), 5u);
    // Pairs of width and Hidden per sheet column: the level column, two data columns, the hidden
    // one, the last.
    const std::vector<std::pair<int, bool>> expected = {
        {40, false}, {60, false}, {70, false}, {0, true}, {80, false}};
    for (std::size_t c = 0; c < columns.size(); ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(columns[c].Width, expected[c].first);
        EXPECT_EQ(columns[c].Hidden, expected[c].second);
    }
}

TEST(KDMDBGridToExcel, RowsWrittenFollowTheOptions)
{
    TFakeGridContent grid;
    grid.Widths = {50};
    grid.Add(Kind::Title, 0, {"标题"});
    grid.Add(Kind::Filter, 0, {"筛选"});
    grid.Add(Kind::GroupHeader, 0, {"分组"});
    grid.Add(Kind::Record, 0, {"记录"});
    grid.Add(Kind::Total, 0, {"合计"});
    struct TCase {
        bool Title, Total;
        std::vector<std::string> Rows;
    };
    // The filter row is never written, and the group header row follows IncludeTotal rather than
    // IncludeTitle: with totals off both the header and the total disappear.
    const std::vector<TCase> cases = {
        {true, true, {"标题", "分组", "记录", "合计"}},
        {false, true, {"分组", "记录", "合计"}},
        {true, false, {"标题", "记录"}},
        {false, false, {"记录"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "title " << c.Title << " total " << c.Total);
        TKDMDBGridToExcel writer;
        writer.IncludeTitle = c.Title;
        writer.IncludeTotal = c.Total;
        writer.Fill(grid);
        const TXlsSheet& sheet = writer.Workbook().Sheet(0);
        // ASSERT stops a case whose sheet has the wrong row count before c.Rows is indexed past
        // its end.
        ASSERT_EQ(sheet.RowCount(), static_cast<int>(c.Rows.size()));
        for (int r = 0; r < sheet.RowCount(); ++r)
            EXPECT_EQ(TextAt(writer.Workbook(), sheet, r, 0), c.Rows[r]);
    }
}

TEST(KDMDBGridToExcel, ValuesAreTypedByTheColumnsDataType)
{
    struct TCase {
        int Code;
        const char* Text;
        const char* ValueText;
        std::string Expected;
    };
    // Each case is one record row, so sheet row r checks case r. Codes 10 and 30 give numbers only
    // for whole values within 32 bits; 11 and 31 take a decimal point but not a comma or "inf"; 13
    // and 33 keep their texts but turn "True" into 是; 12 and 32 turn plain decimals into numbers
    // but keep leading zeros, exponents and a trailing point as text.
    const std::vector<TCase> cases = {
        {10, "42", "", "#42"},
        {30, "-7", "", "#-7"},
        {10, "4.5", "", "4.5"},                // not a whole number
        {10, "3000000000", "", "3000000000"},  // beyond 32 bits
        {10, "abc", "", "abc"},
        {11, "1.25", "", "#1.25"},
        {31, "-0.5", "", "#-0.5"},
        {11, "12,5", "", "12,5"},
        {11, "inf", "", "inf"},
        {31, "12.346", "12.34567", "#12.34567"},  // rounded on screen, whole in the sheet
        {13, "是", "", "是"},
        {33, "否", "", "否"},
        {13, "True", "", "是"},
        {13, "也许", "", "也许"},
        {12, "三角棱柱法(AC对角线)", "", "三角棱柱法(AC对角线)"},
        {12, "10.25", "", "#10.25"},  // elevations are kept as decimal texts
        {32, "-0.5", "", "#-0.5"},
        {12, "0", "", "#0"},
        {12, "007", "", "007"},  // a code, not a number
        {12, "1e3", "", "1e3"},
        {12, "FG1_1", "", "FG1_1"},
        {12, "12.", "", "12."},
        {0, "7", "", "7"},  // no field: the text as it stands
        {11, "", "", "<blank>"},
    };
    TFakeGridContent grid;
    grid.Widths = {60};
    for (const TCase& c : cases) {
        TFakeRow& row = grid.Add(Kind::Record, 0, {QString::fromUtf8(c.Text)});
        // DataType is set per cell after Add; a non-empty ValueText is converted in place of the
        // shown text, as the 12.34567 case proves.
        row.Cells[0].DataType = c.Code;
        row.Cells[0].ValueText = QString::fromUtf8(c.ValueText);
    }
    TKDMDBGridToExcel writer;
    // The grid has no title row, so with the default options every record lands on sheet 0 and row
    // r is case r.
    writer.Fill(grid);
    for (std::size_t r = 0; r < cases.size(); ++r) {
        SCOPED_TRACE(testing::Message() << cases[r].Code << " " << cases[r].Text);
        EXPECT_EQ(TextAt(writer.Workbook(), writer.Workbook().Sheet(0), static_cast<int>(r), 0),
                  cases[r].Expected);
    }
}

// Two title rows: "标高" over three columns, "名称" down both rows, and a 2 x 2 block.
TFakeGridContent MergedTitles(bool levelColumn)
{
    TFakeGridContent grid;
    grid.Widths = {60, 60, 60, 60, 60, 60};
    grid.LevelColumn = levelColumn;
    grid.Add(Kind::Title, 0, {"名称", "标高", "标高", "标高", "方量", "方量"});
    grid.Add(Kind::Title, 0, {"名称", "A", "B", "C", "方量", "方量"});
    grid.Add(Kind::Record, 0, {"FG1_1", "1", "2", "3", "4", "5"});
    // MergeId per cell: equal ids across the two title rows make one rectangle, while ids 4, 5 and
    // 6 appear once and stay single cells.
    const std::vector<std::vector<int>> ids = {{1, 2, 2, 2, 3, 3}, {1, 4, 5, 6, 3, 3}};
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 6; ++c) grid.Rows[r].Cells[c].MergeId = ids[r][c];
    }
    return grid;
}

TEST(KDMDBGridToExcel, TitleCellsOfOneIdBecomeOneMergedAreaCentred)
{
    for (bool level : {false, true}) {
        SCOPED_TRACE(level ? "with the level column" : "without");
        TKDMDBGridToExcel writer;
        writer.Fill(MergedTitles(level));
        // The level column is placed before the first grid column, so every area moves one column
        // right when it is on.
        const int shift = level ? 1 : 0;
        const TXlsSheet& sheet = writer.Workbook().Sheet(0);
        // Each area reads as top row, left column, bottom row, right column, listed in column
        // order of their corners.
        const std::vector<TXlsMergedArea> expected = {
            {0, shift + 0, 1, shift + 0},  // 名称, down
            {0, shift + 1, 0, shift + 3},  // 标高, across three
            {0, shift + 4, 1, shift + 5},  // 方量, 2 x 2
        };
        EXPECT_EQ(sheet.MergedAreas(), expected);
        // Each area's corner holds the caption, the covered cells only their format.
        EXPECT_EQ(TextAt(writer.Workbook(), sheet, 0, shift + 1), "标高");
        // Covered cells exist but are blank: they carry the merged format without a value.
        EXPECT_EQ(TextAt(writer.Workbook(), sheet, 0, shift + 2), "<blank>");
        EXPECT_EQ(TextAt(writer.Workbook(), sheet, 1, shift + 5), "<blank>");
        EXPECT_EQ(TextAt(writer.Workbook(), sheet, 1, shift + 1), "A");

        // Format is an index into the workbook's shared format list.
        const TXlsFormat& across = writer.Workbook().Formats()[sheet.Cell(0, shift + 1)->Format];
        EXPECT_EQ(across.HorizontalAlignment, TXlsHorizontalAlignment::Centre);
        EXPECT_EQ(across.VerticalAlignment, TXlsVerticalAlignment::Centre);
        // A one-cell area is no merged area on the sheet, but still centred.
        const TXlsFormat& single = writer.Workbook().Formats()[sheet.Cell(1, shift + 2)->Format];
        EXPECT_EQ(single.VerticalAlignment, TXlsVerticalAlignment::Centre);
    }
}

TEST(KDMDBGridToExcel, CellFormatsComeFromTheGridsStyles)
{
    TFakeGridContent grid;
    grid.Widths = {60, 60, 60};
    grid.Add(Kind::Title, 0, {"名称", "挖方", "标高"});
    TFakeRow& record = grid.Add(Kind::Record, 0, {"FG1_1", "1.500", "12.50"});
    // DataType 31 takes the style's Decimals for its format; the DataType 12 cell keeps the
    // decimals of its own text.
    record.Cells[1].DataType = 31;
    record.Cells[2].DataType = 12;
    grid.RecordStyle.Italic = true;
    grid.RecordStyle.StrikeOut = true;
    grid.RecordStyle.Underline = true;
    // The style's codes map as HorizontalAlignment 2 to Right, VerticalAlignment 1 to Top and
    // BorderLine 2 to Medium.
    grid.RecordStyle.HorizontalAlignment = 2;
    grid.RecordStyle.VerticalAlignment = 1;
    grid.RecordStyle.BorderLine = 2;
    grid.RecordStyle.Decimals = 3;
    // White with IsWindowColor false still leaves the fill unset.
    grid.RecordStyle.Background = Qt::white;
    grid.RecordStyle.IsWindowColor = false;
    TKDMDBGridToExcel writer;
    writer.Fill(grid);
    const TXlsWorkbook& book = writer.Workbook();
    // The title cell takes the writer's own title format, not RecordStyle: bold, size 9, a fill
    // and a thin border in its own colour.
    const TXlsFormat& title = book.Formats()[book.Sheet(0).Cell(0, 0)->Format];
    EXPECT_EQ(title.FontName, "WenQuanYi Micro Hei");
    EXPECT_EQ(title.FontSize, 9);
    EXPECT_TRUE(title.Bold);
    EXPECT_EQ(title.Fill, 0xEFEFEFu);
    EXPECT_EQ(title.Border, TXlsBorderStyle::Thin);
    EXPECT_EQ(title.BorderColor, 0xC0C0C0u);

    const TXlsFormat& value = book.Formats()[book.Sheet(0).Cell(1, 1)->Format];
    EXPECT_TRUE(value.Italic && value.StrikeOut && value.Underline);
    EXPECT_FALSE(value.Bold);
    EXPECT_EQ(value.HorizontalAlignment, TXlsHorizontalAlignment::Right);
    EXPECT_EQ(value.VerticalAlignment, TXlsVerticalAlignment::Top);
    EXPECT_EQ(value.Border, TXlsBorderStyle::Medium);
    EXPECT_FALSE(value.Fill.has_value()) << "white is the automatic fill";
    // Decimals 3 gives the format "0.000" while the stored value stays exact: "1.500" becomes 1.5.
    EXPECT_EQ(value.NumberFormat, "0.000");
    EXPECT_EQ(TextAt(book, book.Sheet(0), 1, 1), "#1.5");
    // An elevation's text keeps its trailing zero on show.
    EXPECT_EQ(TextAt(book, book.Sheet(0), 1, 2), "#12.5");
    // "12.50" has two decimals, so its format is "0.00" even though the style's Decimals is 3.
    EXPECT_EQ(book.Formats()[book.Sheet(0).Cell(1, 2)->Format].NumberFormat, "0.00");
}

TEST(KDMDBGridToExcel, BorderLineCodes)
{
    // Codes 0 and 1 both give Thin; codes outside 0 to 3, here 4 and -1, give no border.
    const std::vector<std::pair<int, TXlsBorderStyle>> cases = {
        {0, TXlsBorderStyle::Thin},  {1, TXlsBorderStyle::Thin}, {2, TXlsBorderStyle::Medium},
        {3, TXlsBorderStyle::Thick}, {4, TXlsBorderStyle::None}, {-1, TXlsBorderStyle::None},
    };
    for (const auto& [code, style] : cases) {
        SCOPED_TRACE(code);
        TFakeGridContent grid;
        grid.Widths = {60};
        grid.Add(Kind::Record, 0, {"x"});
        grid.RecordStyle.BorderLine = code;
        TKDMDBGridToExcel writer;
        writer.Fill(grid);
        const TXlsWorkbook& book = writer.Workbook();
        EXPECT_EQ(book.Formats()[book.Sheet(0).Cell(0, 0)->Format].Border, style);
    }
}

TEST(KDMDBGridToExcel, AStyleWithNothingSetStillGetsItsBorder)
{
    TFakeGridContent grid;
    grid.Widths = {60, 60};
    grid.Add(Kind::Record, 0, {"x", "y"});
    // A default-constructed style replaces the fake's record style, so nothing but the defaults
    // applies.
    grid.RecordStyle = TKDMCellStyle();
    TKDMDBGridToExcel writer;
    writer.Fill(grid);
    const TXlsWorkbook& book = writer.Workbook();
    for (int c = 0; c < 2; ++c) {
        const TXlsFormat& format = book.Formats()[book.Sheet(0).Cell(0, c)->Format];
        EXPECT_EQ(format.Border, TXlsBorderStyle::Thin);
        EXPECT_EQ(format.FontName, "Arial") << "the workbook's default font";
    }
}

// A title row, then records whose levels are given.
TFakeGridContent Tree(const std::vector<int>& levels)
{
    TFakeGridContent grid;
    grid.Widths = {60};
    grid.Add(Kind::Title, 0, {"名称"});
    // Each record's caption is "L" plus its level, so L2 marks a level-2 record.
    for (int level : levels) grid.Add(Kind::Record, level, {QString("L%1").arg(level)});
    return grid;
}

std::vector<int> OutlineLevels(const TKDMDBGridToExcel& writer)
{
    std::vector<int> levels;
    for (const TXlsRow& row : writer.Workbook().Sheet(0).RowData())
        levels.push_back(row.OutlineLevel);
    return levels;
}

TEST(KDMDBGridToExcel, TheTreeBecomesNestedOutlineGroupsWithSummariesAbove)
{
    struct TCase {
        std::vector<int> Levels;
        std::vector<int> Outline;  // title row first
    };
    // The outline level counts open groups, not the raw level: in {0, 2, 1} the level-2 record
    // opens one group and the level-1 record stays in it, giving 1 and 1; in {1, 1, 0} two level-1
    // records with no parent still form a group after the title.
    const std::vector<TCase> cases = {
        {{0, 0, 0}, {0, 0, 0, 0}},
        {{0, 1, 1, 0}, {0, 0, 1, 1, 0}},
        {{0, 1, 2, 2, 1, 0, 1}, {0, 0, 1, 2, 2, 1, 0, 1}},
        {{1, 1, 0}, {0, 1, 1, 0}},  // children without their parent hang under the title
        {{0, 2, 1}, {0, 0, 1, 1}},  // a level skipped: one group per deeper run
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Levels));
        TKDMDBGridToExcel writer;
        writer.Fill(Tree(c.Levels));
        EXPECT_EQ(OutlineLevels(writer), c.Outline);
        // Summaries above: a parent row stays above and outside the group of its children.
        EXPECT_FALSE(writer.Workbook().Sheet(0).HasSummaryRowsBelow());
    }
}

TEST(KDMDBGridToExcel, AnEighthOutlineLevelEndsTheExport)
{
    TKDMDBGridToExcel deepest;
    deepest.Fill(Tree({0, 1, 2, 3, 4, 5, 6, 7}));
    // Levels 0 to 7 nest seven groups, the deepest the sheet accepts.
    EXPECT_EQ(deepest.Workbook().Sheet(0).MaxRowOutlineLevel(), 7);

    TKDMDBGridToExcel deeper;
    try {
        // A level-8 record would open an eighth group, so Fill throws EKDMException with exactly
        // this text.
        deeper.Fill(Tree({0, 1, 2, 3, 4, 5, 6, 7, 8}));
        FAIL() << "an eighth level was accepted";
    } catch (const EKDMException& error) {
        EXPECT_STREQ(error.what(), "Row grouping level more than 7.");
    }
}

TEST(KDMDBGridToExcel, ATableLongerThanASheetContinuesWithTheTitlesRepeated)
{
    const int records = 70000;
    // The row counts below require two title rows, 70000 records and one total row from this grid.
    TFakeGridContent grid = LongTable(records);

    TKDMDBGridToExcel writer;
    writer.Fill(grid);
    const TXlsWorkbook& book = writer.Workbook();
    ASSERT_EQ(book.SheetCount(), 2);
    // A sheet holds 65536 rows; two of them are the repeated title rows, leaving 65534 records per
    // sheet.
    const int perSheet = 65536 - 2;
    EXPECT_EQ(book.Sheet(0).RowCount(), 65536);
    // Sheet 1 holds the two title rows, the remaining 70000 - 65534 = 4466 records and the total
    // row: 4469 rows.
    EXPECT_EQ(book.Sheet(1).RowCount(), 2 + records + 1 - perSheet);
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        const TXlsSheet& sheet = book.Sheet(s);
        EXPECT_EQ(TextAt(book, sheet, 0, 0), "名称");
        EXPECT_EQ(TextAt(book, sheet, 1, 1), "m3");
        // Each sheet repeats the merged title area and freezes both title rows.
        EXPECT_EQ(sheet.MergedAreas(), std::vector<TXlsMergedArea>({{0, 0, 1, 0}}));
        EXPECT_EQ(sheet.FrozenRowCount(), 2);
    }
    EXPECT_EQ(TextAt(book, book.Sheet(0), 65535, 0), "R65533");
    // Sheet 1 continues straight after the last record of sheet 0, and its values stay typed.
    EXPECT_EQ(TextAt(book, book.Sheet(1), 2, 0), "R65534");
    EXPECT_EQ(TextAt(book, book.Sheet(1), 2, 1), "#65534");
    EXPECT_EQ(TextAt(book, book.Sheet(1), book.Sheet(1).RowCount() - 1, 0), "合计");
    // Outline levels carry across the sheet break: sheet 1 row 3 is at level 0, row 5 at level 1.
    EXPECT_EQ(book.Sheet(1).RowData()[2 + 1].OutlineLevel, 0);
    EXPECT_EQ(book.Sheet(1).RowData()[2 + 3].OutlineLevel, 1) << "R65537 is a child";

    // With one sheet the message is only the completion text; with two it also names the sheet
    // count.
    const QString done = TKDMDBGridToExcel::DoneMessage(book.SheetCount());
    EXPECT_TRUE(done.startsWith(QStringLiteral("导出到Excel文件完成")));
    EXPECT_TRUE(done.contains(QStringLiteral("2 个工作表")));
    EXPECT_EQ(TKDMDBGridToExcel::DoneMessage(1), QStringLiteral("导出到Excel文件完成"));

    // One sheet holds it all in an Excel 2007 workbook.
    TKDMDBGridToExcel xlsx(TXlsFileFormat::Excel2007);
    // The 2007 format's larger row limit keeps all 70000 records on a single sheet.
    xlsx.Fill(grid);
    EXPECT_EQ(xlsx.Workbook().SheetCount(), 1);
}

}  // namespace
