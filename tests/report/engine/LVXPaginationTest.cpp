// Laying built reports out on pages.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <set>

#include "FakeProject.h"
#include "LVXGridPlan.h"
#include "LVXPaginator.h"
#include "LVXResultMatrix.h"
#include "ReportTestUtils.h"

namespace {

// A4 report with a header naming the project, a footer with page numbers, a title, and a
// three-column table of squares sorted by row and column. The two volume columns share the group
// caption 工程量, giving two heading rows, and end in a sum totals row.
const char* const LongTable = R"xml(<report>
  <page paper="A4"/>
  <header left="{Project.Name}"/>
  <footer center="第 {Page} 页 共 {Pages} 页"/>
  <title text="方格工程量"/>
  <table source="Square" order="Row, Col">
    <column caption="名称" value="Name" width="30"/>
    <column caption="挖方" group="工程量" value="abs(ExcavationVolume)" align="right" decimals="2" total="sum"/>
    <column caption="填方" group="工程量" value="FillingVolume" align="right" decimals="2" total="sum"/>
  </table>
</report>)xml";

// Collects the non-empty text items of one page, such as the header and footer lines, which are
// page items rather than table cells.
std::vector<std::string> PageTexts(const TLVXPageSet& pages, int index)
{
    std::vector<std::string> texts;
    for (const TLVXPageItem& item : pages.PageAt(index)->Items)
        if (item.Kind == TLVXPageItem::TKind::Text && !item.Text.isEmpty())
            texts.push_back(item.Text.toStdString());
    return texts;
}

// Names of the data rows of each page (cells of the first column that name a square).
std::vector<std::vector<std::string>> DataNames(const TLVXPageSet& pages)
{
    // Keeps first cells that are neither headings nor Covered and that start with an ASCII
    // capital. Titles and the 合计 row start with Chinese characters and so drop out.
    std::vector<std::vector<std::string>> names;
    for (int p = 0; p < pages.PageCount(); ++p) {
        names.emplace_back();
        for (const auto& row : pages.PageCells(p))
            if (!row.empty() && !row[0].Header && !row[0].Covered && !row[0].Text.empty() &&
                row[0].Text[0] >= 'A' && row[0].Text[0] <= 'Z')
                names.back().push_back(row[0].Text);
    }
    return names;
}

TEST(LVXPagination, LongTableSplitsAcrossPagesWithTitlesAndNumbers)
{
    // 30 rows of 10 squares give 300 names.
    TFakeProject project = MakeFakeProject({30, 10, false, false});
    TLVXPtr<TLVXPageSet> pages(new TLVXPageSet);
    BuildReport(LongTable, project.Store.Get(), nullptr, pages.Get());
    const int count = pages->PageCount();
    ASSERT_GE(count, 6);  // 300 rows of about 6 mm on 267 mm of body

    // Every square once, in order, over all pages.
    std::vector<std::string> all;
    for (const auto& names : DataNames(*pages)) {
        EXPECT_FALSE(names.empty());
        all.insert(all.end(), names.begin(), names.end());
    }
    ASSERT_EQ(all.size(), 300u);
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), 300u);
    EXPECT_EQ(all.front(), "A1");
    // With rows sorted by Row, Col and 10 columns, index 10 is the first square of row 2.
    EXPECT_EQ(all[10], "B1");

    for (int p = 0; p < count; ++p) {
        SCOPED_TRACE(p);
        const auto& cells = pages->PageCells(p);
        // The column titles head every page's table (after the title on the first).
        const std::size_t titleRow = p == 0 ? 1 : 0;
        ASSERT_GT(cells.size(), titleRow + 2);
        EXPECT_EQ(cells[titleRow][0].Text, "名称");
        // The group caption fills the upper heading row over both volume columns, and the column
        // captions sit in the row below.
        EXPECT_EQ(cells[titleRow][1].Text, "工程量");
        EXPECT_EQ(cells[titleRow + 1][1].Text, "挖方");
        // Totals only at the end of the last page.
        int totals = 0;
        for (const auto& row : cells) totals += row[0].Text == "合计";
        // Exactly one totals row in the whole report, on the last page.
        EXPECT_EQ(totals, p == count - 1 ? 1 : 0);
        EXPECT_EQ(pages->PageColumnWidths(p).size(), 3u);
        // Page sizes are in millimetres; A4 is 210 wide.
        EXPECT_DOUBLE_EQ(pages->PageSize(p).width(), 210);
    }
    EXPECT_EQ(pages->PageCells(count - 1).back()[0].Text, "合计");
    // FramedRows holds one flag per cell row, telling which rows are drawn inside the table's
    // frame.
    EXPECT_FALSE(pages->PageAt(0)->FramedRows[0]);  // the title stands free
    EXPECT_TRUE(pages->PageAt(0)->FramedRows[1]);
    EXPECT_EQ(pages->PageAt(1)->FramedRows.size(), pages->PageCells(1).size());
    EXPECT_EQ(pages->PageCells(0)[0][0].Text, "方格工程量");
    for (int p = 1; p < count; ++p) EXPECT_NE(pages->PageCells(p)[0][0].Text, "方格工程量");
}

TEST(LVXPagination, PageTextsCarryTheirNumbersAndStayOnThePaper)
{
    // 200 squares, enough for at least two pages of the same template.
    TFakeProject project = MakeFakeProject({20, 10, false, false});
    TLVXPtr<TLVXPageSet> pages(new TLVXPageSet);
    BuildReport(LongTable, project.Store.Get(), nullptr, pages.Get());
    const int count = pages->PageCount();
    ASSERT_GE(count, 2);
    for (int p = 0; p < count; ++p) {
        SCOPED_TRACE(p);
        const auto texts = PageTexts(*pages, p);
        // The footer template with Page and Pages filled in, e.g. 第 1 页 共 3 页 on the first of
        // three pages.
        const std::string number =
            "第 " + std::to_string(p + 1) + " 页 共 " + std::to_string(count) + " 页";
        EXPECT_EQ(std::count(texts.begin(), texts.end(), number), 1);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "示例工程"), 1);
        const QSizeF size = pages->PageSize(p);
        // Every item's rectangle must lie within the paper.
        for (const TLVXPageItem& item : pages->PageAt(p)->Items) {
            EXPECT_GE(item.RectMm.left(), 0);
            EXPECT_GE(item.RectMm.top(), 0);
            EXPECT_LE(item.RectMm.right(), size.width());
            EXPECT_LE(item.RectMm.bottom(), size.height());
        }
        // Renders at 2 pixels per millimetre, matching the image's size of twice A4, and counts
        // dark pixels to show that the page really draws its text and lines.
        QImage image(QSize(210, 297) * 2, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        pages->PaintPage(p, painter, 2);
        painter.end();
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) ink += qGray(image.pixel(x, y)) < 128;
        EXPECT_GT(ink, 2000);
    }
}

// Whatever the number of rows, the totals row never starts a page on its own.
TEST(LVXPagination, TotalsRowKeepsARowOfItsTable)
{
    // Sweeps row counts so that the page break falls at different places relative to the totals
    // row.
    for (int rows = 36; rows <= 50; ++rows) {
        SCOPED_TRACE(rows);
        TFakeProject project = MakeFakeProject({rows, 1, false, false});
        TLVXPtr<TLVXPageSet> pages(new TLVXPageSet);
        BuildReport(LongTable, project.Store.Get(), nullptr, pages.Get());
        const auto& last = pages->PageCells(pages->PageCount() - 1);
        ASSERT_GE(last.size(), 2u);
        EXPECT_EQ(last.back()[0].Text, "合计");
        // The row before the totals must be a data row, never a heading left alone with the
        // totals.
        const auto& before = last[last.size() - 2];
        EXPECT_FALSE(before[0].Header) << before[0].Text;
        std::size_t total = 0;
        for (const auto& names : DataNames(*pages)) total += names.size();
        // Moving rows between pages must neither lose nor repeat a square.
        EXPECT_EQ(total, static_cast<std::size_t>(rows));
    }
}

// A summary of a few lines is read as one: whatever length the table before it has, its
// titles and all its rows share a page.
TEST(LVXPagination, SummaryMovesToTheNextPageWhole)
{
    const char* const withSummary = R"xml(<report>
  <page paper="A4"/>
  <table source="Square" order="Row, Col">
    <column caption="名称" value="Name" width="30"/>
    <column caption="挖方" value="abs(ExcavationVolume)" align="right" decimals="2"/>
  </table>
  <summary title="汇总">
    <column caption="项目" width="40"/>
    <column caption="数值" width="30" align="right"/>
    <row><cell value="'第一行'"/><cell value="1"/></row>
    <row><cell value="'第二行'"/><cell value="2"/></row>
    <row><cell value="'第三行'"/><cell value="3"/></row>
    <row><cell value="'第四行'"/><cell value="4"/></row>
  </summary>
</report>)xml";
    // Gathers every page that holds the summary's heading 项目 or one of its rows starting with 第. A
    // single page means the summary never splits, whatever the table's length.
    for (int rows = 30; rows <= 50; ++rows) {
        SCOPED_TRACE(rows);
        TFakeProject project = MakeFakeProject({rows, 1, false, false});
        TLVXPtr<TLVXPageSet> pages(new TLVXPageSet);
        BuildReport(withSummary, project.Store.Get(), nullptr, pages.Get());
        std::set<int> pagesOfSummary;
        for (int p = 0; p < pages->PageCount(); ++p)
            for (const auto& row : pages->PageCells(p))
                if (!row.empty() && (row[0].Text == "项目" || row[0].Text.rfind("第", 0) == 0))
                    pagesOfSummary.insert(p);
        EXPECT_EQ(pagesOfSummary.size(), 1u);
    }
}

// The signature lines that close a report never stand alone on its last page.
TEST(LVXPagination, ClosingLinesStayWithTheLastBlock)
{
    const char* const signed_ = R"xml(<report>
  <page paper="A4"/>
  <table source="Square" order="Row, Col">
    <column caption="名称" value="Name" width="30"/>
  </table>
  <summary title="汇总">
    <column caption="项目" width="40"/>
    <row><cell value="'第一行'"/></row>
    <row><cell value="'第二行'"/></row>
  </summary>
  <spacer height="10"/>
  <text text="计算：＿＿＿＿　校核：＿＿＿＿"/>
  <spacer height="4"/>
  <text text="日期：＿＿年＿＿月＿＿日"/>
</report>)xml";
    // For each table length, the last page must still hold the summary's last row. So the closing
    // text lines moved together with the block before them instead of starting a page alone.
    for (int rows = 25; rows <= 50; ++rows) {
        SCOPED_TRACE(rows);
        TFakeProject project = MakeFakeProject({rows, 1, false, false});
        TLVXPtr<TLVXPageSet> pages(new TLVXPageSet);
        BuildReport(signed_, project.Store.Get(), nullptr, pages.Get());
        const auto& last = pages->PageCells(pages->PageCount() - 1);
        bool summaryThere = false;
        for (const auto& row : last)
            if (!row.empty() && row[0].Text == "第二行")
                summaryThere = true;
        EXPECT_TRUE(summaryThere);
    }
}

// Lines of text flow from page to page: each page is filled before the next begins.
// A run of lines that fits on a page still moves whole, to stay with what follows it.
TEST(LVXPagination, RunsOfLinesFlowAcrossPages)
{
    struct TCase {
        const char* Name;
        int Lines;
        bool TableAfter;
    };
    const std::vector<TCase> cases = {
        {"60 lines", 60, false},
        {"200 lines", 200, false},
        {"60 lines before a table", 60, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string xml = "<report><page paper=\"A4\"/>";
        // Each line is its own text band. When TableAfter is set, a table of three squares follows
        // them.
        for (int i = 0; i < c.Lines; ++i)
            xml += "<text text=\"第 " + std::to_string(i + 1) + " 行\"/>";
        if (c.TableAfter)
            xml += "<table source=\"Square\"><column caption=\"名称\" value=\"Name\"/></table>";
        xml += "</report>";
        TFakeProject project = MakeFakeProject({3, 1, false, false});
        TLVXPtr<TLVXPageSet> pages(new TLVXPageSet);
        BuildReport(xml, project.Store.Get(), nullptr, pages.Get());
        std::vector<int> linesPerPage;
        int expected = 1;
        for (int p = 0; p < pages->PageCount(); ++p) {
            linesPerPage.push_back(0);
            for (const auto& row : pages->PageCells(p))
                if (!row.empty() && row[0].Text.rfind("第 ", 0) == 0) {
                    // Lines must appear in order, with none skipped or repeated across pages.
                    EXPECT_EQ(row[0].Text, "第 " + std::to_string(expected) + " 行");
                    ++expected;
                    ++linesPerPage.back();
                }
        }
        EXPECT_EQ(expected - 1, c.Lines);
        ASSERT_GE(linesPerPage.size(), 2u);
        // Every page but the last is full: as many lines as the first.
        const int perPage = linesPerPage[0];
        // If the first page held 50 lines, 200 lines would need (200 + 49) / 50 = 4 pages, which
        // holds only when every page but the last is full.
        EXPECT_EQ(static_cast<int>(linesPerPage.size()), (c.Lines + perPage - 1) / perPage);
        for (std::size_t p = 1; p + 1 < linesPerPage.size(); ++p)
            EXPECT_EQ(linesPerPage[p], perPage) << p;
        if (c.TableAfter) {
            // The last line keeps with the table's titles and first row.
            const auto& last = pages->PageCells(pages->PageCount() - 1);
            const auto line = std::find_if(last.begin(), last.end(), [&](const auto& row) {
                return row[0].Text == "第 " + std::to_string(c.Lines) + " 行";
            });
            ASSERT_NE(line, last.end());
            // At least the line, the table's heading and one more row must follow on the last
            // page, so the run moved to stay with the table's first row.
            ASSERT_GE(last.end() - line, 3);
            EXPECT_EQ(line[1][0].Text, "名称");
        }
    }
}

// However many lines follow one another, laying them out needs neither deep recursion nor
// time that grows faster than their number.
TEST(LVXPagination, HundredThousandLinesOfText)
{
    constexpr int lines = 100000;
    TLVXPtr<TLVXResultMatrix> matrix(new TLVXResultMatrix(1));
    for (int r = 0; r < lines; ++r) {
        TLVXRowInfo info;
        // Every thousandth row is a Title among Text rows, so the paginator meets many runs in one
        // long flow.
        info.Kind = r % 1000 == 0 ? TLVXRowKind::Title : TLVXRowKind::Text;
        matrix->AddRow(info);
        TLVXResultCell cell;
        cell.Text = std::to_string(r);
        matrix->SetCell(r, 0, cell);
    }
    TLVXPtr<TLVXPageSet> pages(new TLVXPageSet);
    // LVXPaginate lays out the matrix directly, without a template or builder.
    LVXPaginate(*matrix, *pages);
    ASSERT_GT(pages->PageCount(), 1);
    // The first page's row count is the size that every page but the last must match.
    const std::size_t perPage = pages->PageCells(0).size();
    int next = 0;
    for (int p = 0; p < pages->PageCount(); ++p) {
        const auto& rows = pages->PageCells(p);
        if (p + 1 < pages->PageCount()) {
            EXPECT_EQ(rows.size(), perPage) << p;
        }
        for (const auto& row : rows)
            ASSERT_EQ(row[0].Text, std::to_string(next++)) << "page " << p;
    }
    EXPECT_EQ(next, lines);
}

TEST(LVXPagination, NewPageBandsAndOversizedPlans)
{
    // 60 by 40 squares make a plan too large for one page at its scale.
    TFakeProject project = MakeFakeProject({60, 40, false, false});
    TLVXPtr<TLVXPageSet> pages(new TLVXPageSet);
    BuildReport(R"xml(<report>
  <title text="标题"/>
  <plan title="方格网图" new-page="true"/>
  <text text="之后" new-page="true"/>
</report>)xml",
                project.Store.Get(), nullptr, pages.Get());
    // A plan too large for a page goes at its scale over sheets, each on a page of its
    // own after the key plan.
    ASSERT_GE(pages->PageCount(), 4);
    // The plan's new-page flag leaves the title alone on page 0.
    EXPECT_EQ(pages->PageCells(0).size(), 1u);
    EXPECT_EQ(pages->PageCells(1)[0][0].Text, "方格网图");
    std::vector<int> sheets;
    std::size_t count = 0;
    for (int p = 1; p < pages->PageCount(); ++p)
        for (const TLVXPageItem& item : pages->PageAt(p)->Items)
            if (item.Kind == TLVXPageItem::TKind::Plan) {
                sheets.push_back(item.PlanSheet);
                // Division.Sheets holds the sheets the plan is split into. PlanSheet is -1 for the
                // key plan and then 0, 1, … for each sheet in turn.
                count = item.Plan->Division.Sheets.size();
            }
    ASSERT_GT(count, 1u);
    std::vector<int> expected{-1};
    for (int k = 0; k < static_cast<int>(count); ++k) expected.push_back(k);
    EXPECT_EQ(sheets, expected);
    // The pages are the title, the key plan, one page per sheet, and the text that asked for a
    // page of its own; e.g. 4 sheets give 7 pages.
    EXPECT_EQ(pages->PageCount(), 3 + static_cast<int>(count));
    EXPECT_EQ(pages->PageCells(pages->PageCount() - 1)[0][0].Text, "之后");
}

TEST(LVXPagination, PaperOrientationAndMarginsShapeThePage)
{
    // One project serves every case; only the page setup changes.
    TFakeProject project = MakeFakeProject({2, 2, false, false});
    struct TCase {
        const char* Page;
        QSizeF Size;
    };
    const std::vector<TCase> cases = {
        {R"(<page paper="A4"/>)", {210, 297}},
        {R"(<page paper="A4" orientation="landscape"/>)", {297, 210}},
        {R"(<page paper="a3" margin-left="30" margin-right="30"/>)", {297, 420}},
        {R"(<page paper="Custom" width="120" height="160" margin-left="10" margin-right="10"/>)",
         {120, 160}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Page);
        TLVXPtr<TLVXPageSet> pages(new TLVXPageSet);
        BuildReport(std::string("<report>") + c.Page +
                        R"xml(<table source="Square"><column caption="名称" value="Name"/>
                        <column caption="挖方" value="ExcavationVolume" width="40"/></table></report>)xml",
                    project.Store.Get(), nullptr, pages.Get());
        ASSERT_EQ(pages->PageCount(), 1);
        EXPECT_EQ(pages->PageSize(0), c.Size);
        // The table fills the width between the margins.
        double left = 1e9;
        double right = 0;
        // Box items are the table's cell frames, and their extremes give the table's left and
        // right edges.
        for (const TLVXPageItem& item : pages->PageAt(0)->Items)
            if (item.Kind == TLVXPageItem::TKind::Box) {
                left = std::min(left, item.RectMm.left());
                right = std::max(right, item.RectMm.right());
            }
        TLVXMetaData setup;
        // Parses just the page element to read its margins, so the check also covers pages that
        // set none.
        setup.LoadFromText(std::string("<report>") + c.Page + "</report>");
        EXPECT_NEAR(left, setup.Template().Page.MarginLeftMm, 1e-6);
        EXPECT_NEAR(right, c.Size.width() - setup.Template().Page.MarginRightMm, 1e-6);
        // Widths 20 and 40 keep their proportion.
        const auto& widths = pages->PageColumnWidths(0);
        ASSERT_EQ(widths.size(), 2u);
        EXPECT_NEAR(widths[1], 2.0 * widths[0], 1.0);
    }
}

TEST(LVXPagination, ForeignResultIsLaidOutAsATable)
{
    // A matrix of 2 columns and 3 rows built by hand rather than from a template, with only one
    // cell filled.
    TLVXPtr<TLVXResultMatrix> matrix(new TLVXResultMatrix(2));
    TLVXRowInfo info;
    for (int r = 0; r < 3; ++r) matrix->AddRow(info);
    TLVXResultCell cell;
    cell.Text = "x";
    matrix->SetCell(0, 0, cell);
    TLVXPtr<TLVXPageSet> pages(new TLVXPageSet);
    TLVXPtr<TLVXBuilder> builder(new TLVXBuilder);
    builder->SetPageContainer(pages.Get());
    // Paginate lays the matrix out into the builder's page container. It throws ELVXEngine for a
    // null matrix or when no container was set.
    EXPECT_TRUE(builder->Paginate(matrix.Get()));
    EXPECT_EQ(pages->PageCount(), 1);
    EXPECT_EQ(pages->PageCells(0).size(), 3u);
    EXPECT_THROW(builder->Paginate(nullptr), ELVXEngine);
    TLVXPtr<TLVXBuilder> without(new TLVXBuilder);
    EXPECT_THROW(without->Paginate(matrix.Get()), ELVXEngine);
}

}  // namespace
