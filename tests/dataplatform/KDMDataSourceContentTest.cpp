// The table's content without its widget, as the batch tool exports it, against the
// content of the table window's widget over the same data source, cell by cell.
#include <gtest/gtest.h>

#include <QTest>
#include <string>
#include <vector>

#include "DataPlatformTestSupport.h"
#include "KDMDataSourceContent.h"
#include "KDMGridLook.h"
#include "SampleSiteProject.h"

namespace {

std::string Describe(const TKDMCellStyle& s)
{
    return QStringLiteral("%1 %2pt b%3 i%4 u%5 s%6 h%7 v%8 %9 window%10 line%11 decimals%12")
        .arg(s.FontName)
        .arg(s.FontSize)
        .arg(s.Bold)
        .arg(s.Italic)
        .arg(s.Underline)
        .arg(s.StrikeOut)
        .arg(s.HorizontalAlignment)
        .arg(s.VerticalAlignment)
        .arg(s.Background.name())
        .arg(s.IsWindowColor)
        .arg(s.BorderLine)
        .arg(s.Decimals)
        .toStdString();
}

// Everything the export reads, each row and each cell.
void ExpectSameContent(const IKDMGridContent& widget, const IKDMGridContent& alone)
{
    ASSERT_EQ(alone.RowCount(), widget.RowCount());
    ASSERT_EQ(alone.ColumnCount(), widget.ColumnCount());
    EXPECT_EQ(alone.FixedColumnCount(), widget.FixedColumnCount());
    EXPECT_EQ(alone.FixedDataColumnCount(), widget.FixedDataColumnCount());
    EXPECT_EQ(alone.ShowsLevelColumn(), widget.ShowsLevelColumn());
    for (int c = 0; c < widget.ColumnCount(); ++c)
        EXPECT_EQ(alone.ColumnWidth(c), widget.ColumnWidth(c)) << "column " << c;
    for (int r = 0; r < widget.RowCount(); ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        EXPECT_EQ(alone.RowKind(r), widget.RowKind(r));
        EXPECT_EQ(alone.RowLevel(r), widget.RowLevel(r));
        EXPECT_EQ(alone.RowHeight(r), widget.RowHeight(r));
        for (int c = 0; c < widget.ColumnCount(); ++c) {
            SCOPED_TRACE("column " + std::to_string(c));
            EXPECT_EQ(alone.CellText(r, c), widget.CellText(r, c));
            EXPECT_EQ(alone.CellValueText(r, c), widget.CellValueText(r, c));
            EXPECT_EQ(alone.CellDataType(r, c), widget.CellDataType(r, c));
            EXPECT_EQ(alone.CellMergeId(r, c), widget.CellMergeId(r, c));
            const TKDMCellStyle a = alone.CellStyle(r, c), w = widget.CellStyle(r, c);
            EXPECT_TRUE(a == w) << Describe(a) << "\nwhere the widget has\n" << Describe(w);
        }
    }
}

// A new table window's widget over a data source, and the same source alone with the look
// of its settings.
struct TBothContents {
    std::unique_ptr<TKDMDBDataSource> Source;
    std::unique_ptr<TKDMDBGrid> Grid;
    std::unique_ptr<TKDMSettingsLook> Look;
    std::unique_ptr<TKDMDataSourceContent> Alone;

    // The shipped settings, or those of the text.
    explicit TBothContents(const TTestGrid& site, const char* xml = nullptr) : Source(MakeSource(site))
    {
        if (xml) {
            Grid = std::make_unique<TKDMDBGrid>();
            Grid->ApplySettings(TKDMGridSettings::Parse(QByteArray(xml), "t"));
            Grid->SetDataSource(Source.get());
        } else {
            Grid = MakeShippedGrid(*Source);
        }
        Look = std::make_unique<TKDMSettingsLook>(Source->Settings());
        Alone = std::make_unique<TKDMDataSourceContent>(Source->Settings(), *Look, Source.get());
    }
    ~TBothContents() { Grid.reset(); }
};

// The shipped sample site, as its first scenario leaves it: a subdivided square, an
// uncounted one, fallbacks to the squares' and the project's design elevations.
TEST(KDMDataSourceContent, TheSampleSiteIsTheWidgetsTableCellByCell)
{
    TTempFolder folder;
    const std::string project = folder.File("site.ewcdb");
    TTestGrid site = OpenSampleProject(TERRAVA_SHIPPED_SAMPLE, project);
    TBothContents both(site);
    // Two title rows, 12 squares, FG2_3's four children and the total.
    ASSERT_EQ(both.Alone->RowCount(), 2 + 12 + 4 + 1);
    ExpectSameContent(both.Grid->Content(), *both.Alone);

    // On screen the header has the height it asked for.
    both.Grid->resize(900, 400);
    both.Grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(both.Grid.get()));
    ExpectSameContent(both.Grid->Content(), *both.Alone);
}

// Layouts the shipped settings do not show, over a site whose subdivided square is folded.
TEST(KDMDataSourceContent, OtherLayoutsAreTheWidgetsTableCellByCell)
{
    TTestGrid site = TTestGrid::Make(2, 2);
    site.Square(1, 2).Subdivide(2);
    site.Grid->SetH0("10.25");
    site.Square(1, 1).SetNeedCalc(false);
    const std::vector<std::pair<const char*, const char*>> layouts = {
        {"the application's font, rows of the font's height",
         R"(<grid titleRows="1"><column field="Name"/><column field="H0" decimals="2"/></grid>)"},
        {"three title rows, a hidden column, the level column, a total",
         R"(<grid titleRows="3" fixedColumns="1" levelColumn="true" rowHeight="30">
              <font name="DejaVu Sans" size="12"/>
              <column field="Name" caption="名称" width="90"/>
              <column field="NaturalHA" caption="A" width="0"/>
              <column field="NaturalHB" caption="B" width="61" align="center"/>
              <column field="ExcavationVolume" caption="挖方" width="75" decimals="3" sum="true"/>
              <title row="1" from="NaturalHA" to="NaturalHB" caption="自然标高"/>
              <title row="2" from="NaturalHA" to="NaturalHB" caption="角点"/>
              <total caption="合计" filter="NeedCalc"/>
            </grid>)"},
    };
    for (const auto& [what, xml] : layouts) {
        SCOPED_TRACE(what);
        TBothContents both(site, xml);
        ExpectSameContent(both.Grid->Content(), *both.Alone);
    }
}

}  // namespace
