// Filling templates from the data store into the result matrix.
#include <gtest/gtest.h>

#include "FakeProject.h"
#include "LVXBuilder.h"
#include "LVXExpression.h"
#include "LVXMetaData.h"
#include "LVXResultMatrix.h"
#include "ReportTestUtils.h"

namespace {

// Shared by the first two tests. The fields band lays out two key/value pairs per row. The Square
// table is ordered by Row, then Col, with ChildSquare records linked through PID. The two text
// bands carry conditions that negate each other, so a build shows one of them and never both.
const char* const SquareTable = R"xml(<report>
  <title text="{Project.Name}土方量"/>
  <fields pairs="2">
    <field caption="边长" value="Project.SideLength" suffix=" m"/>
    <field caption="面积" value="Project.Area" decimals="1"/>
    <field caption="自动" value="Project.AutoH0"/>
  </fields>
  <table source="Square" order="Row, Col" child="ChildSquare" link="PID">
    <column caption="名称" value="Name" width="20"/>
    <column caption="土质" value="SoilComposition" width="15"/>
    <column caption="挖方" group="工程量" value="abs(ExcavationVolume)" width="20" align="right"
            decimals="2" total="sum"/>
    <column caption="填方" group="工程量" value="FillingVolume" width="20" align="right"
            decimals="2" total="sum"/>
    <column caption="计算" value="NeedCalc" width="10" align="center"/>
  </table>
  <text if="Project.CalcWithSoilComposition" text="按土质组成"/>
  <text if="not Project.CalcWithSoilComposition" text="按方格土质"/>
</report>)xml";

// Checks the whole matrix from top to bottom: the title in row 0, the fields in rows 1 and 2, a
// two-row grouped header from row 3, then the body, the totals row and the one matching
// conditional text.
TEST(LVXBuilder, FillsTitleFieldsTableChildrenAndTotals)
{
    TFakeProject project = MakeFakeProject({2, 3, false, true});
    TRecordingProgress progress;
    TLVXPtr<ILVXResultMatrix> result = BuildReport(SquareTable, project.Store.Get(), &progress);
    const auto rows = MatrixTexts(*result);
    // The matrix has one column per table column. The title and the fields are laid over these
    // five columns rather than adding columns of their own.
    ASSERT_EQ(result->ColumnCount(), 5);

    EXPECT_EQ(rows[0][0], "示例工程土方量");
    EXPECT_EQ(result->Cell(0, 0).ColumnSpan, 5);
    // Key/value pairs: two pairs a row over five columns.
    EXPECT_EQ(rows[1][0], "边长");
    // Widths 20 15 20 20 10: the slots take the columns nearest their share.
    EXPECT_EQ(result->Cell(1, 0).ColumnSpan, 1);
    // The side length, shown with its suffix, is not flagged as a number, while the area at (1,
    // 3), written with one decimal, is flagged.
    EXPECT_EQ(rows[1][1], "20 m");
    EXPECT_FALSE(result->Cell(1, 1).Number);
    EXPECT_EQ(rows[1][3], "2400.0");
    // The area value spans the last two columns, so both pairs fit in row 1.
    EXPECT_EQ(result->Cell(1, 3).ColumnSpan, 2);
    EXPECT_TRUE(result->Cell(1, 3).Number);
    EXPECT_EQ(FindRow(rows, "面积"), 1);
    // With pairs="2", the third field starts a new row, and its boolean value shows as 是.
    EXPECT_EQ(rows[2][0], "自动");
    EXPECT_EQ(rows[2][1], "是");

    // Grouped titles: the group spans its two columns, others span both title rows.
    const int title = FindRow(rows, "名称");
    // Three rows come before the header: the title, plus two field rows holding three fields at
    // two per row.
    ASSERT_EQ(title, 3);
    EXPECT_EQ(result->Cell(title, 0).RowSpan, 2);
    EXPECT_EQ(rows[title][2], "工程量");
    EXPECT_EQ(result->Cell(title, 2).ColumnSpan, 2);
    // Covered marks a cell taken over by a neighbour's span. Column 3 here sits under the group
    // cell, and column 0 of the next row sits under the two-row 名称 caption.
    EXPECT_TRUE(result->Cell(title, 3).Covered);
    EXPECT_TRUE(result->Cell(title + 1, 0).Covered);
    EXPECT_EQ(rows[title + 1][2], "挖方");
    EXPECT_EQ(rows[title + 1][3], "填方");
    EXPECT_TRUE(result->Cell(title + 1, 3).Header);

    // A1 first, its four children right under it, indented, then the other squares.
    EXPECT_EQ(rows[title + 2][0], "A1");
    // Child names are indented with a leading ideographic space (U+3000).
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rows[title + 3 + i][0], "\u3000A1-" + std::to_string(i + 1));
    EXPECT_EQ(rows[title + 7][0], "A2");
    EXPECT_EQ(rows[title + 8][1], "普坚石");  // square 3: soil 2
    // The value passes through abs() and is formatted with two decimals. Alignment 2 is what
    // align="right" produces.
    EXPECT_EQ(rows[title + 7][2], "1.25");
    EXPECT_TRUE(result->Cell(title + 7, 2).Number);
    EXPECT_EQ(result->Cell(title + 7, 2).Alignment, 2);
    EXPECT_EQ(rows[title + 7][4], "是");

    // Totals: the parents only, children are already summed into them.
    const int total = FindRow(rows, "合计");
    // The body starts at title + 2 and holds six parent squares plus A1's four children, so the
    // totals row follows at title + 12.
    ASSERT_EQ(total, title + 2 + 6 + 4);
    // The expected sums come from the fake project's figures for the squares, which the test takes
    // to be the parents only.
    EXPECT_EQ(rows[total][2], LVXFormatNumber(project.SquareCut, 2).toStdString());
    EXPECT_EQ(rows[total][3], LVXFormatNumber(project.SquareFill, 2).toStdString());
    EXPECT_TRUE(result->Cell(total, 2).Bold);

    // The conditional bands: only the matching one.
    EXPECT_EQ(FindRow(rows, "按方格土质"), total + 1);
    EXPECT_EQ(FindRow(rows, "按土质组成"), -1);
    EXPECT_EQ(result->RowCount(), total + 2);

    // The last progress call must carry the finished flag.
    ASSERT_FALSE(progress.Calls.empty());
    EXPECT_TRUE(progress.Calls.back().second);
}

// A large project must report progress during the table build, not just at the end.
TEST(LVXBuilder, ReportsProgressWhileBuildingLongTables)
{
    TFakeProject project = MakeFakeProject({30, 30, false, false});
    TRecordingProgress progress;
    BuildReport(SquareTable, project.Store.Get(), &progress);
    int unfinished = 0;
    // Stops before the last call, because only that call may be flagged finished.
    for (std::size_t i = 0; i + 1 < progress.Calls.size(); ++i) {
        EXPECT_FALSE(progress.Calls[i].second) << i;
        unfinished += progress.Calls[i].first.find("Square") != std::string::npos;
    }
    // At least 900 / 200 = 4 of the unfinished calls must name the Square source.
    EXPECT_GE(unfinished, 900 / 200);
    ASSERT_FALSE(progress.Calls.empty());
    EXPECT_TRUE(progress.Calls.back().second);
}

struct TBuildError {
    const char* Name;
    std::string Template;
    std::vector<std::string> Expected;
};

TEST(LVXBuilder, ErrorsNameTheTemplateLine)
{
    TFakeProject project = MakeFakeProject({2, 2, false, false});
    // The last two cases nest 40000 parentheses and chain 60000 unary minus signs. Both must be
    // rejected with the nesting message at the band's line.
    const std::vector<TBuildError> cases = {
        {"unknown source",
         "<report>\n<table source=\"Squares\">\n<column value=\"Name\"/></table></report>",
         {"第 2 行", "Squares"}},
        {"unknown field",
         "<report>\n<table source=\"Square\">\n<column caption=\"x\" value=\"Nmae\"/>"
         "</table></report>",
         {"第 3 行", "Nmae", "x"}},
        {"bad expression",
         "<report>\n\n<title text=\"{Project.Name +}\"/></report>",
         {"第 3 行", "title"}},
        {"bad condition",
         "<report>\n<text if=\"Project.Foo\" text=\"a\"/></report>",
         {"第 2 行", "Foo"}},
        {"page outside page texts", "<report><text text=\"{Pages}\"/></report>", {"Pages"}},
        {"bad header", "<report><header left=\"{Nope.X}\"/></report>", {"header", "Nope"}},
        {"plan without squares", "<report>\n<plan square=\"Grid\"/></report>", {"第 2 行", "Grid"}},
        {"nesting beyond the limit",
         "<report>\n\n<text text=\"{" + std::string(40000, '(') + "1" +
             std::string(40000, ')') + "}\"/></report>",
         {"第 3 行", "嵌套超过"}},
        {"condition beyond the limit",
         "<report>\n<text if=\"" + std::string(60000, '-') + "1\" text=\"a\"/></report>",
         {"第 2 行", "嵌套超过"}},
    };
    for (const TBuildError& c : cases) {
        SCOPED_TRACE(c.Name);
        TRecordingProgress progress;
        try {
            BuildReport(c.Template, project.Store.Get(), &progress);
            // This is reached only when BuildReport returns instead of throwing.
            ADD_FAILURE() << "no error";
        } catch (const ELVXEngine& error) {
            const std::string message = error.what();
            for (const std::string& part : c.Expected)
                EXPECT_NE(message.find(part), std::string::npos) << message;
        }
        // A failed build still ends the progress.
        ASSERT_FALSE(progress.Calls.empty());
        EXPECT_TRUE(progress.Calls.back().second);
    }
}

// Checks three things: a filtered table in descending ID order, a count total, and a summary band
// with a hidden row.
TEST(LVXBuilder, SummaryRowsAndFilters)
{
    TFakeProject project = MakeFakeProject({2, 2, true, false});
    const auto result = BuildReport(R"xml(<report>
  <table source="Square" filter="FillingVolume > 0" order="-ID">
    <column caption="名称" value="Name"/>
    <column caption="填方" value="FillingVolume" total="count(Square)"/>
  </table>
  <summary title="汇总">
    <column caption="土质"/><column caption="挖方" align="right"/><column caption="填方"/>
    <row><cell value="'土方'"/><cell value="abs(Project.ExcavationVolume) * Project.PersentOfEarth" decimals="2"/></row>
    <row if="false"><cell value="'hidden'"/></row>
    <row bold="true"><cell value="'合计'"/><cell value="1" suffix=" m³"/></row>
  </summary>
</report>)xml",
                                    project.Store.Get(), nullptr);
    const auto rows = MatrixTexts(*result);
    // Only squares with fill, in descending ID order.
    EXPECT_EQ(rows[1][0], "B1");
    EXPECT_EQ(rows[2][0], "A2");
    EXPECT_EQ(rows[3][0], "合计");
    // count(Square) yields 4 even though only two rows pass the filter.
    EXPECT_EQ(rows[3][2], "4");
    EXPECT_EQ(rows[4][0], "汇总");
    EXPECT_EQ(rows[5][0], "土质");
    // The expected figure is computed from the fake project's cut, using the same formatting.
    EXPECT_EQ(rows[6][1], LVXFormatNumber((project.SquareCut + 10) * 0.6, 2).toStdString());
    EXPECT_EQ(result->Cell(6, 1).Alignment, 2);
    EXPECT_EQ(rows[7][0], "合计");
    EXPECT_TRUE(result->Cell(7, 0).Bold);
    EXPECT_EQ(rows[7][1], "1 m³");
    // The rows are: 0 table header, 1–2 body, 3 total, 4 summary title, 5 summary captions, 6 and
    // 7 summary rows. The if="false" row adds nothing.
    EXPECT_EQ(result->RowCount(), 8);
}

}  // namespace
