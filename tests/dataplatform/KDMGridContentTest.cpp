/*
 * Reads the IKDMGridContent that a shipped grid exposes and checks its row order, title merge ids,
 * cell type codes, styles and sizes. SetUp builds site, source and grid in that order, and
 * TearDown destroys the grid before the source it was made over. Content and Column are shorthands
 * for the grid's content and for the source's column of a field.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <vector>

#include "DataPlatformTestSupport.h"
#include "KDMDBGrid.h"
#include "KDMGridContent.h"

namespace {

// A 2 x 2 grid whose square FG1_2 is subdivided in two and left folded.
class KDMGridContentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Site = TTestGrid::Make(2, 2);
        Site.Square(1, 2).Subdivide(2);
        Source = MakeSource(Site);
        Grid = MakeShippedGrid(*Source);
    }
    void TearDown() override
    {
        Grid.reset();
        Source.reset();
    }
    const IKDMGridContent& Content() const { return Grid->Content(); }
    int Column(const char* field) const { return ColumnOf(*Source, field); }

    TTestGrid Site;
    std::unique_ptr<TKDMDBDataSource> Source;
    std::unique_ptr<TKDMDBGrid> Grid;
};

TEST_F(KDMGridContentTest, RowsAreTitlesThenEveryRecordFoldedOrNotThenTheTotal)
{
    // The content lists the children of FG1_2 even though the grid keeps that square folded.
    EXPECT_FALSE(Grid->isExpanded(Source->index(1, 0)));
    struct TRow {
        TKDMGridRowKind Kind;
        int Level;
        const char* Name;
    };
    // Two title rows, the four squares with FG1_2's four children after it at level 1, and one
    // total row make 11 rows; the Name caption fills column 0 of both title rows.
    const std::vector<TRow> expected = {
        {TKDMGridRowKind::Title, 0, "名称"},       {TKDMGridRowKind::Title, 0, "名称"},
        {TKDMGridRowKind::Record, 0, "FG1_1"},     {TKDMGridRowKind::Record, 0, "FG1_2"},
        {TKDMGridRowKind::Record, 1, "FG1_2:1_1"}, {TKDMGridRowKind::Record, 1, "FG1_2:1_2"},
        {TKDMGridRowKind::Record, 1, "FG1_2:2_1"}, {TKDMGridRowKind::Record, 1, "FG1_2:2_2"},
        {TKDMGridRowKind::Record, 0, "FG2_1"},     {TKDMGridRowKind::Record, 0, "FG2_2"},
        {TKDMGridRowKind::Total, 0, "合计"},
    };
    ASSERT_EQ(Content().RowCount(), static_cast<int>(expected.size()));
    for (int row = 0; row < Content().RowCount(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Content().RowKind(row), expected[row].Kind);
        EXPECT_EQ(Content().RowLevel(row), expected[row].Level);
        EXPECT_EQ(Content().CellText(row, 0), QString::fromUtf8(expected[row].Name));
    }
}

TEST_F(KDMGridContentTest, TitleCellsCarryTheMergesOfTheSettings)
{
    const int a = Column("NaturalHA");
    const int d = Column("NaturalHD");
    const int name = Column("Name");
    const int design = Column("DesignHA");
    // All four NaturalH columns of title row 0 share one nonzero merge id, while row 1 keeps a
    // separate caption per column.
    const int natural = Content().CellMergeId(0, a);
    EXPECT_NE(natural, 0);
    for (int c = a; c <= d; ++c) {
        EXPECT_EQ(Content().CellMergeId(0, c), natural);
        EXPECT_EQ(Content().CellText(0, c), QStringLiteral("自然标高"));
        EXPECT_EQ(Content().CellMergeId(1, c), 0) << "corner captions stand alone";
    }
    EXPECT_EQ(Content().CellText(1, a), QStringLiteral("角点A"));
    // A vertically merged caption shares one id over both rows, distinct from its neighbours.
    EXPECT_NE(Content().CellMergeId(0, name), 0);
    EXPECT_EQ(Content().CellMergeId(1, name), Content().CellMergeId(0, name));
    EXPECT_NE(Content().CellMergeId(0, name), natural);
    EXPECT_NE(Content().CellMergeId(0, design), natural);
    // Row 2 is the first record, FG1_1, so it has no merge id.
    EXPECT_EQ(Content().CellMergeId(2, a), 0);
    // Title cells have alignment code 3 and type code 0.
    EXPECT_EQ(Content().CellStyle(0, a).HorizontalAlignment, 3);
    EXPECT_EQ(Content().CellDataType(0, a), 0);
}

TEST_F(KDMGridContentTest, CellsCarryTypeCodesAndStyles)
{
    Site.Square(1, 1).SetExtraExcavationVolume(2.5);
    // Two title rows come first, so FG1_1 is row 2, FG1_2 row 3 and its first child row 4.
    const int record = 2;  // FG1_1
    const int child = 4;   // FG1_2:1_1
    const int total = Content().RowCount() - 1;
    const std::vector<std::pair<const char*, int>> codes = {
        {"Name", 12},     {"NaturalHA", 12}, {"ConstructHA", 32}, {"ExtraExcavationVolume", 11},
        {"NeedCalc", 13}, {"CalcMode", 12}};
    // Each field's type code must be the same for a top-level square and for a child.
    for (const auto& [field, code] : codes) {
        EXPECT_EQ(Content().CellDataType(record, Column(field)), code) << field;
        EXPECT_EQ(Content().CellDataType(child, Column(field)), code) << field;
    }
    // Only summed columns of the total row have a type; its other cells have code 0.
    EXPECT_EQ(Content().CellDataType(total, Column("ExtraExcavationVolume")), 11);
    EXPECT_EQ(Content().CellDataType(total, Column("Name")), 0);
    // After FG1_1's value is set to 2.5 the total shows "2.500", three decimals.
    EXPECT_EQ(Content().CellText(total, Column("ExtraExcavationVolume")), QStringLiteral("2.500"));

    TKDMCellStyle plain = Content().CellStyle(record, Column("NaturalHA"));
    EXPECT_TRUE(plain.IsWindowColor);
    EXPECT_FALSE(plain.Bold);
    EXPECT_EQ(plain.HorizontalAlignment, 2);
    EXPECT_EQ(plain.VerticalAlignment, 3);
    EXPECT_EQ(plain.FontName, Grid->font().family());
    EXPECT_EQ(plain.FontSize, 9);
    EXPECT_EQ(Content().CellStyle(record, Column("Name")).HorizontalAlignment, 1);
    // Read-only columns do not use the window colour, and the total row is bold with a background
    // of its own, different from the read-only one.
    EXPECT_FALSE(Content().CellStyle(record, Column("ConstructHA")).IsWindowColor)
        << "read-only columns are shaded";
    TKDMCellStyle sum = Content().CellStyle(total, Column("ExtraExcavationVolume"));
    EXPECT_TRUE(sum.Bold);
    EXPECT_FALSE(sum.IsWindowColor);
    EXPECT_NE(sum.Background, Content().CellStyle(record, Column("ConstructHA")).Background);
}

TEST_F(KDMGridContentTest, ColumnsAndRowsHaveTheirSizes)
{
    // The shipped layout has 23 columns, one of them fixed; the Name column is 110 wide and
    // CalcMode 170.
    EXPECT_EQ(Content().ColumnCount(), 23);
    EXPECT_EQ(Content().FixedColumnCount(), 1);
    EXPECT_EQ(Content().FixedDataColumnCount(), 1);
    EXPECT_FALSE(Content().ShowsLevelColumn());
    EXPECT_EQ(Content().ColumnWidth(0), 110);
    EXPECT_EQ(Content().ColumnWidth(Column("CalcMode")), 170);
    EXPECT_EQ(Content().RowHeight(3), 22);
    EXPECT_GT(Content().RowHeight(0), 0);

    const char* xml = R"(<grid levelColumn="true"><column field="Name" width="50"/>
                         <column field="H0" width="0"/></grid>)";
    // Applying new settings replaces the grid's layout and its content at once.
    Grid->ApplySettings(TKDMGridSettings::Parse(QByteArray(xml), "t"));
    EXPECT_EQ(Content().ColumnCount(), 2);
    EXPECT_EQ(Content().ColumnWidth(0), 50);
    EXPECT_EQ(Content().ColumnWidth(1), 0) << "a hidden column is 0 wide";
    EXPECT_TRUE(Content().ShowsLevelColumn());
    EXPECT_EQ(Content().RowKind(0), TKDMGridRowKind::Title);
    EXPECT_EQ(Content().RowKind(1), TKDMGridRowKind::Record) << "one title row, no total";
    // One title row, four squares and four children make 9 rows; there is no total because the
    // text defines none.
    EXPECT_EQ(Content().RowCount(), 1 + 4 + 4);
}

}  // namespace
