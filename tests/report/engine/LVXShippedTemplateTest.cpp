// The shipped quantity statement over a made-up project, in both soil modes.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "FakeProject.h"
#include "LVXExpression.h"
#include "LVXResultMatrix.h"
#include "ReportTestUtils.h"

namespace {

std::string ShippedTemplate()
{
    QFile file(TERRAVA_REPORT_TEMPLATE);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll().toStdString();
}

std::string Fixed(double value)
{
    return LVXFormatNumber(value, 3).toStdString();
}

// The cell right of the first cell with that text in a summary row.
std::vector<std::string> RowOf(const std::vector<std::vector<std::string>>& rows,
                               const std::string& first, int from)
{
    const int row = FindRow(rows, first, from);
    if (row < 0)
        return {};
    std::vector<std::string> texts;
    for (const std::string& text : rows[row])
        if (!text.empty())
            texts.push_back(text);
    return texts;
}

// The grid plan the shipped template builds for the project.
std::shared_ptr<const TLVXGridPlan> ShippedPlan(TFakeProject& project)
{
    TLVXPtr<TLVXPageSet> pages(new TLVXPageSet);
    BuildReport(ShippedTemplate(), project.Store.Get(), nullptr, pages.Get());
    std::shared_ptr<const TLVXGridPlan> plan;
    for (int p = 0; p < pages->PageCount(); ++p)
        for (const TLVXPageItem& item : pages->PageAt(p)->Items)
            if (item.Kind == TLVXPageItem::TKind::Plan)
                plan = item.Plan;
    return plan;
}

class LVXShippedTemplate : public ::testing::TestWithParam<bool> {};

TEST_P(LVXShippedTemplate, BuildsAStatementAnEngineerCanSign)
{
    const bool soilMode = GetParam();
    TFakeProject project = MakeFakeProject({4, 5, soilMode, true});
    TLVXPtr<TLVXPageSet> pages(new TLVXPageSet);
    TRecordingProgress progress;
    const auto result = BuildReport(ShippedTemplate(), project.Store.Get(), &progress, pages.Get());
    const auto rows = MatrixTexts(*result);

    EXPECT_EQ(rows[0][0], "示例工程");
    EXPECT_EQ(rows[1][0], "土方工程量计算书");
    EXPECT_GE(FindRow(rows, "12.350 m（自动计算的平均标高）"), 0);
    EXPECT_GE(FindRow(rows, "20 m"), 0);
    EXPECT_GE(FindRow(rows, "4 行 × 5 列"), 0);

    // The squares with their children right below their parent.
    const int a1 = FindRow(rows, "A1");
    ASSERT_GT(a1, 0);
    EXPECT_EQ(rows[a1 + 1][0], "\u3000A1-1");
    EXPECT_EQ(rows[a1 + 5][0], "A2");
    // Cut shown as an absolute value.
    EXPECT_EQ(rows[a1 + 5][5], "1.250");
    EXPECT_EQ(rows[a1 + 5][9], "松次石");

    // Totals count the squares that take part (the seventh does not).
    double cut = 0;
    double fill = 0;
    for (int i = 0; i < 20; ++i)
        if (i % 7 != 6) {
            cut += (i % 5) * 1.25;
            fill += (i % 3) * 2.5;
        }
    const int total = FindRow(rows, "合计");
    ASSERT_GT(total, a1);
    EXPECT_EQ(rows[total][5], Fixed(cut));
    EXPECT_EQ(rows[total][6], Fixed(fill));

    // The project's cut exceeds its fill: a surplus, as a positive volume.
    const double projectCut = project.SquareCut + 10;
    const double projectFill = project.SquareFill + 4;
    ASSERT_GT(projectCut, projectFill);
    const auto balance = RowOf(rows, "余方（弃土）", total);
    ASSERT_EQ(balance.size(), 2u);
    EXPECT_EQ(balance[1], Fixed(projectCut - projectFill));

    if (soilMode) {
        EXPECT_GE(FindRow(rows, "五、按土质组成分配"), 0);
        EXPECT_EQ(FindRow(rows, "五、按方格土质分类"), -1);
        const auto earth = RowOf(rows, "土方", total);
        ASSERT_EQ(earth.size(), 4u);
        EXPECT_EQ(earth[1], "60.00");
        EXPECT_EQ(earth[2], Fixed(projectCut * 0.6));
        EXPECT_EQ(earth[3], Fixed(projectFill * 0.6));
        EXPECT_EQ(RowOf(rows, "淤泥", total)[2], Fixed(projectCut * 0.1));
        // The shares add up to the whole and the volumes to the totals.
        const auto all = RowOf(rows, "合计", FindRow(rows, "五、按土质组成分配"));
        ASSERT_EQ(all.size(), 4u);
        EXPECT_EQ(all[1], "100.00");
        EXPECT_EQ(all[2], Fixed(projectCut));
        EXPECT_EQ(all[3], Fixed(projectFill));
    } else {
        EXPECT_GE(FindRow(rows, "五、按方格土质分类"), 0);
        EXPECT_EQ(FindRow(rows, "五、按土质组成分配"), -1);
        // Soil class i % 4 for square i; the classes add up to the totals.
        double earthCut = 0;
        int earthCount = 0;
        for (int i = 0; i < 20; ++i)
            if (i % 7 != 6 && i % 4 == 0) {
                earthCut += (i % 5) * 1.25;
                ++earthCount;
            }
        const int grouped = FindRow(rows, "五、按方格土质分类");
        const auto earth = RowOf(rows, "土方", grouped);
        ASSERT_EQ(earth.size(), 4u);
        EXPECT_EQ(earth[1], std::to_string(earthCount));
        EXPECT_EQ(earth[2], Fixed(earthCut));
    }
    EXPECT_GE(
        FindRow(rows, "计算：＿＿＿＿＿＿＿＿　　校核：＿＿＿＿＿＿＿＿　　审核：＿＿＿＿＿＿＿＿"),
        0);

    // Laid out with a plan and numbered pages.
    ASSERT_GE(pages->PageCount(), 1);
    bool plan = false;
    int numbered = 0;
    for (int p = 0; p < pages->PageCount(); ++p)
        for (const TLVXPageItem& item : pages->PageAt(p)->Items) {
            plan = plan || (item.Kind == TLVXPageItem::TKind::Plan && item.Plan &&
                            item.Plan->Squares.size() == 20u && item.Plan->Rows == 4);
            numbered +=
                item.Text == QStringLiteral("第 %1 页 共 %2 页").arg(p + 1).arg(pages->PageCount());
        }
    EXPECT_TRUE(plan);
    EXPECT_EQ(numbered, pages->PageCount());
    ASSERT_FALSE(progress.Calls.empty());
    EXPECT_TRUE(progress.Calls.back().second);
}

INSTANTIATE_TEST_SUITE_P(SoilModes, LVXShippedTemplate, ::testing::Values(false, true));

// The balance row names a surplus to spoil or a shortage to borrow, with a positive volume
// in one column; totals equal to the printed decimals balance.
TEST(LVXShippedTemplateBalance, SurplusShortageOrBalanced)
{
    struct {
        double ExtraCut;
        double ExtraFill;
        const char* Caption;
    } cases[] = {
        {50, 0, "余方（弃土）"},
        {0, 50, "缺方（借土）"},
        {0, 0, nullptr},  // balanced below: made equal from the squares' totals
    };
    for (const auto& c : cases) {
        TFakeProjectOptions options{3, 3, false, false, c.ExtraCut, c.ExtraFill};
        if (!c.Caption) {
            const TFakeProject plain = MakeFakeProject({3, 3, false, false, 0, 0});
            options.ExtraFill = plain.SquareCut - plain.SquareFill + 0.0002;
        }
        const TFakeProject project = MakeFakeProject(options);
        const auto rows =
            MatrixTexts(*BuildReport(ShippedTemplate(), project.Store.Get(), nullptr));
        const double cut = project.SquareCut + options.ExtraCut;
        const double fill = project.SquareFill + options.ExtraFill;
        const std::string caption = c.Caption ? c.Caption : "挖填平衡";
        SCOPED_TRACE(caption);
        const auto row = RowOf(rows, caption, 0);
        ASSERT_EQ(row.size(), 2u);
        EXPECT_EQ(row[1], c.Caption ? Fixed(std::abs(cut - fill)) : "0.000");
        for (const char* other : {"余方（弃土）", "缺方（借土）", "挖填平衡"}) {
            if (caption != other) {
                EXPECT_EQ(FindRow(rows, other), -1) << other;
            }
        }
        // No negative volume anywhere.
        if (c.Caption) {
            EXPECT_EQ(FindRow(rows, Fixed(-std::abs(cut - fill))), -1);
        }
    }
}

TEST(LVXShippedTemplate, PlanCarriesChildrenAndZeroPoints)
{
    TFakeProject project = MakeFakeProject({2, 2, false, true});
    const std::shared_ptr<const TLVXGridPlan> plan = ShippedPlan(project);
    ASSERT_TRUE(plan);
    EXPECT_DOUBLE_EQ(plan->SideLength, 20);
    EXPECT_EQ(plan->Cols, 2);
    ASSERT_EQ(plan->Squares.size(), 4u);
    const TLVXPlanSquare& a1 = plan->Squares[0];
    EXPECT_EQ(a1.Name, "A1");
    EXPECT_EQ(a1.ChildRow, 2);
    ASSERT_EQ(a1.Children.size(), 4u);
    EXPECT_EQ(a1.Children[3].Row, 2);
    EXPECT_EQ(a1.Children[3].Col, 2);
    EXPECT_DOUBLE_EQ(a1.Zero[0], 12.5);
    EXPECT_DOUBLE_EQ(a1.Zero[1], -1);
    EXPECT_DOUBLE_EQ(plan->Squares[1].Cut, -1.25);
    EXPECT_TRUE(a1.HasHeight);
    EXPECT_DOUBLE_EQ(a1.Height[0], 0.5);
    EXPECT_DOUBLE_EQ(plan->RotationDeg, 0);
}

// A project whose grid is turned counter-clockwise has its plan's north arrow pointing
// as far clockwise from the paper's top: at 90 degrees the grid's columns run north, so
// north is to the right.
TEST(LVXShippedTemplate, PlanNorthFollowsTheProjectsRotation)
{
    TFakeProjectOptions options;
    options.Rows = 2;
    options.Cols = 2;
    options.Rotation = 90;
    TFakeProject project = MakeFakeProject(options);
    const std::shared_ptr<const TLVXGridPlan> plan = ShippedPlan(project);
    ASSERT_TRUE(plan);
    const QPainterPath arrow = plan->NorthArrow(QPointF(50, 50), 10);
    ASSERT_FALSE(arrow.isEmpty());
    const QPointF tip = arrow.elementAt(0);
    EXPECT_NEAR(tip.x(), 55, 1e-9);
    EXPECT_NEAR(tip.y(), 50, 1e-9);
}

// A counted square without volumes says so in its 计算 cell instead of "是".
TEST(LVXShippedTemplate, UncomputedSquaresAreMarked)
{
    TFakeProject project = MakeFakeProject({1, 7, false, false});
    // Counted, but not computable.
    project.Square->AddRecord({std::int64_t{99},
                               std::string("B1"),
                               std::int64_t{2},
                               std::int64_t{1},
                               0.0,
                               0.0,
                               0.0,
                               0.0,
                               std::int64_t{0},
                               true,
                               false,
                               0.0,
                               0.0,
                               std::int64_t{0},
                               0.0,
                               0.0,
                               -1.0,
                               -1.0,
                               -1.0,
                               -1.0,
                               std::int64_t{0}});
    TLVXPtr<TLVXPageSet> pages(new TLVXPageSet);
    const auto result = BuildReport(ShippedTemplate(), project.Store.Get(), nullptr, pages.Get());
    const auto rows = MatrixTexts(*result);
    struct TCase {
        const char* Square;
        const char* Shown;
    };
    // A1 is counted and computed; A7 (the seventh) is left out of the totals.
    for (const TCase& c : {TCase{"A1", "是"}, TCase{"A7", "否"}, TCase{"B1", "未计算"}}) {
        const int row = FindRow(rows, c.Square);
        ASSERT_GT(row, 0) << c.Square;
        EXPECT_EQ(rows[row][10], c.Shown) << c.Square;
    }
}

// A project without squares (and an empty ChildSquare source) still gives a statement.
TEST(LVXShippedTemplate, EmptyProjectBuilds)
{
    TFakeProject project = MakeFakeProject({0, 0, false, false});
    TLVXPtr<TLVXPageSet> pages(new TLVXPageSet);
    const auto result = BuildReport(ShippedTemplate(), project.Store.Get(), nullptr, pages.Get());
    const auto rows = MatrixTexts(*result);
    const int total = FindRow(rows, "合计");
    ASSERT_GT(total, 0);
    EXPECT_EQ(rows[total][5], "0.000");
    EXPECT_GE(pages->PageCount(), 1);
}

// Painting puts ink on each page and draws the plan's zero lines in red.
TEST(LVXShippedTemplate, PagesPaint)
{
    TFakeProject project = MakeFakeProject({3, 3, false, true});
    TLVXPtr<TLVXPageSet> pages(new TLVXPageSet);
    BuildReport(ShippedTemplate(), project.Store.Get(), nullptr, pages.Get());
    int red = 0;
    for (int p = 0; p < pages->PageCount(); ++p) {
        const QSizeF size = pages->PageSize(p);
        QImage image((size * 3).toSize(), QImage::Format_RGB32);
        image.fill(Qt::gray);
        QPainter painter(&image);
        pages->PaintPage(p, painter, 3);
        painter.end();
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                ink += qGray(pixel) < 100;
                red += qRed(pixel) > 150 && qGreen(pixel) < 80 && qBlue(pixel) < 80;
            }
        EXPECT_GT(ink, 3000) << p;
        // The page is white paper, not the gray it was drawn on.
        EXPECT_EQ(image.pixel(2, 2), qRgb(255, 255, 255));
    }
    EXPECT_GT(red, 50);
}

}  // namespace
