// The plan at a drawing scale over sheets, for sites from a few squares to 300 x 300: the
// scale, the sheets, every square on one sheet, numbers that do not run into each other
// and each node's values once.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <map>
#include <set>

#include "LVXGridPlan.h"

namespace {

using TKind = TLVXPlanText::TKind;

// The body of the shipped template's A4 page.
const QSizeF Body(175, 261);

// rows x cols squares of side metres with every node's values, elevations about 100 m.
TLVXGridPlan MakePlan(int rows, int cols, double side = 20)
{
    TLVXGridPlan plan;
    plan.Rows = rows;
    plan.Cols = cols;
    plan.SideLength = side;
    const auto natural = [](int i, int j) { return 100 + 0.01 * ((i * 7 + j * 3) % 50); };
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            TLVXPlanSquare square;
            square.Row = r;
            square.Col = c;
            square.Name = "FG" + std::to_string(r) + "_" + std::to_string(c);
            const std::pair<int, int> nodes[] = {{r, c}, {r, c + 1}, {r + 1, c + 1}, {r + 1, c}};
            for (int k = 0; k < 4; ++k) {
                square.Natural[k] = natural(nodes[k].first, nodes[k].second);
                square.Design[k] = 100.25;
                square.Height[k] = 100.25 - square.Natural[k];
            }
            plan.Squares.push_back(square);
        }
    return plan;
}

bool Overlap(const QRectF& a, const QRectF& b)
{
    return a.intersected(b).width() > 1e-9 && a.intersected(b).height() > 1e-9;
}

struct TSheetCase {
    int Rows, Cols;
    double Side;  // metres
    // 20 mm squares carry the figures, 10 mm ones do not: 20 m squares at 1:1000 and
    // 10 m squares at 1:500.
    int Scale;
};

class LVXPlanSheets : public testing::TestWithParam<TSheetCase> {};

TEST_P(LVXPlanSheets, EverySquareOnceOnLegibleSheetsThatFitThePage)
{
    const TSheetCase c = GetParam();
    TLVXGridPlan plan = MakePlan(c.Rows, c.Cols, c.Side);
    plan.Division = plan.Divide(Body);
    const TLVXPlanDivision& division = plan.Division;
    EXPECT_EQ(division.Scale, c.Scale);
    const TLVXPlanLayout& layout = division.Layout;
    EXPECT_DOUBLE_EQ(layout.SideMm, c.Side * 1000 / c.Scale);
    EXPECT_GT(layout.NodeTextMm, 0) << "figures legible";
    // A smaller drawing would not carry the figures.
    const auto& scales = TLVXGridPlan::StandardScales();
    const auto next = std::find(scales.begin(), scales.end(), c.Scale) + 1;
    ASSERT_NE(next, scales.end());
    const bool smallerLegible = plan.LayOut(c.Side * 1000 / *next).NodeTextMm > 0;
    EXPECT_TRUE(!smallerLegible ||
                plan.Divide(Body, *next).Sheets.size() == division.Sheets.size());

    ASSERT_EQ(static_cast<int>(division.Sheets.size()), division.SheetRows * division.SheetCols);
    std::vector<int> covered(static_cast<std::size_t>(c.Rows) * c.Cols, 0);
    int widest = 0;
    int tallest = 0;
    for (const TLVXPlanSheet& sheet : division.Sheets) {
        const TLVXPlanRange& r = sheet.Range;
        for (int row = r.FirstRow; row <= r.LastRow; ++row)
            for (int col = r.FirstCol; col <= r.LastCol; ++col)
                ++covered[static_cast<std::size_t>(row - 1) * c.Cols + col - 1];
        const int cols = r.LastCol - r.FirstCol + 1;
        const int rows = r.LastRow - r.FirstRow + 1;
        widest = std::max(widest, cols);
        tallest = std::max(tallest, rows);
        // The sheet with its numbers, margins, head and foot fits the page.
        EXPECT_LE(TLVXGridPlan::LabelMm + 2 * layout.MarginMm.width() + cols * layout.SideMm,
                  Body.width() + 1e-9);
        EXPECT_LE(TLVXGridPlan::SheetHeadMm + TLVXGridPlan::LabelMm + 2 * layout.MarginMm.height() +
                      rows * layout.SideMm + TLVXGridPlan::SheetFootMm,
                  Body.height() + 1e-9);
        // Neighbours name each other.
        const auto& all = division.Sheets;
        if (sheet.Right) {
            EXPECT_EQ(all[sheet.Right - 1].Left, sheet.Number);
        }
        if (sheet.Below) {
            EXPECT_EQ(all[sheet.Below - 1].Above, sheet.Number);
        }
    }
    EXPECT_TRUE(std::all_of(covered.begin(), covered.end(), [](int n) { return n == 1; }));
    // No sheet leaves room for another whole column or row while others follow.
    if (division.SheetCols > 1) {
        EXPECT_GT(
            TLVXGridPlan::LabelMm + 2 * layout.MarginMm.width() + (widest + 1) * layout.SideMm,
            Body.width());
    }
    if (division.SheetRows > 1) {
        EXPECT_GT(TLVXGridPlan::SheetHeadMm + TLVXGridPlan::LabelMm + 2 * layout.MarginMm.height() +
                      (tallest + 1) * layout.SideMm + TLVXGridPlan::SheetFootMm,
                  Body.height());
    }
}

TEST_P(LVXPlanSheets, NumbersApartAndEachNodesValuesOncePerSheet)
{
    const TSheetCase c = GetParam();
    TLVXGridPlan plan = MakePlan(c.Rows, c.Cols, c.Side);
    plan.Division = plan.Divide(Body);
    const TLVXPlanDivision& division = plan.Division;
    const QRectF area(QPointF(20, 18), Body);
    // The first and the last sheet, and one from the middle.
    std::set<std::size_t> picks{0, division.Sheets.size() / 2, division.Sheets.size() - 1};
    for (std::size_t k : picks) {
        const TLVXPlanSheet& sheet = division.Sheets[k];
        SCOPED_TRACE(sheet.Number);
        const QPointF topLeft = plan.SheetGridTopLeft(area);
        const auto labels = plan.Labels(topLeft, division.Layout, sheet.Range);
        const auto texts = plan.NodeTexts(topLeft, division.Layout, &sheet.Range);
        int rowLabels = 0;
        int colLabels = 0;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            rowLabels += labels[i].Kind == TKind::RowLabel;
            colLabels += labels[i].Kind == TKind::ColumnLabel;
            EXPECT_TRUE(area.contains(labels[i].RectMm)) << labels[i].Text.toStdString();
            for (std::size_t j = i + 1; j < labels.size(); ++j)
                EXPECT_FALSE(Overlap(labels[i].RectMm, labels[j].RectMm))
                    << labels[i].Text.toStdString() << " / " << labels[j].Text.toStdString();
            for (const TLVXPlanText& text : texts)
                EXPECT_FALSE(Overlap(labels[i].RectMm, text.RectMm)) << text.Text.toStdString();
        }
        EXPECT_GT(rowLabels, 0);
        EXPECT_GT(colLabels, 0);

        // Every node of the sheet has its four values once.
        const TLVXPlanRange& r = sheet.Range;
        const int nodes = (r.LastRow - r.FirstRow + 2) * (r.LastCol - r.FirstCol + 2);
        std::map<TKind, std::set<std::pair<long long, long long>>> seen;
        for (const TLVXPlanText& text : texts) {
            EXPECT_TRUE(area.contains(text.RectMm)) << text.Text.toStdString();
            const auto node = std::make_pair(std::llround(text.NodeMm.x() * 1000),
                                             std::llround(text.NodeMm.y() * 1000));
            EXPECT_TRUE(seen[text.Kind].insert(node).second) << text.Text.toStdString();
        }
        for (TKind kind : {TKind::Height, TKind::Design, TKind::Number, TKind::Natural})
            EXPECT_EQ(static_cast<int>(seen[kind].size()), nodes);
    }
}

INSTANTIATE_TEST_SUITE_P(Sites, LVXPlanSheets,
                         testing::Values(TSheetCase{3, 4, 20, 1000}, TSheetCase{3, 4, 10, 500},
                                         TSheetCase{20, 30, 20, 1000}, TSheetCase{2, 150, 20, 1000},
                                         TSheetCase{300, 300, 20, 1000}));

// A scale the user fixes is kept, legible or not.
TEST(LVXPlanSheetsScale, AFixedScaleIsKept)
{
    TLVXGridPlan plan = MakePlan(20, 30);
    for (int scale : {200, 500, 2000}) {
        const TLVXPlanDivision division = plan.Divide(Body, scale);
        EXPECT_EQ(division.Scale, scale);
        EXPECT_DOUBLE_EQ(division.Layout.SideMm, 20.0 * 1000 / scale);
    }
    EXPECT_EQ(plan.Divide(Body, 2000).Layout.NodeTextMm, 0);
}

// A grid turned from north shows where north is on each sheet, in the title line; an
// unturned one shows nothing, the paper's top being north.
TEST(LVXPlanSheetsNorth, TheArrowPointsToNorthOnTheTurnedSheet)
{
    TLVXGridPlan plan = MakePlan(20, 30);
    plan.Division = plan.Divide(Body);
    const QRectF area(QPointF(20, 18), Body);
    const QPointF centre = TLVXGridPlan::NorthArrowCentre(area);
    EXPECT_TRUE(plan.NorthArrow(centre, 5).isEmpty());
    plan.RotationDeg = 360;
    EXPECT_TRUE(plan.NorthArrow(centre, 5).isEmpty());

    struct TTurn {
        double Degrees;
        QPointF Tip;  // from the centre, per mm of half length; y runs down the paper
    };
    const double r = std::sqrt(0.5);
    for (const TTurn& turn : {TTurn{90, {-1, 0}}, TTurn{180, {0, 1}}, TTurn{-90, {1, 0}},
                              TTurn{45, {-r, -r}}, TTurn{405, {-r, -r}}, TTurn{-135, {r, r}}}) {
        SCOPED_TRACE(turn.Degrees);
        plan.RotationDeg = turn.Degrees;
        const QPainterPath arrow = plan.NorthArrow(centre, 5);
        ASSERT_FALSE(arrow.isEmpty());
        const QPointF tip = QPointF(arrow.elementAt(0)) - centre;
        EXPECT_NEAR(tip.x(), turn.Tip.x() * 2.5, 1e-9);
        EXPECT_NEAR(tip.y(), turn.Tip.y() * 2.5, 1e-9);
        // Within the title line, clear of the column numbers and the grid.
        const QRectF head(area.topLeft(), QSizeF(area.width(), TLVXGridPlan::SheetHeadMm));
        EXPECT_TRUE(head.contains(arrow.boundingRect())) << arrow.boundingRect().top();
    }
}

// The arrow is drawn on the sheet itself, not only computed.
TEST(LVXPlanSheetsNorth, ATurnedSheetIsDrawnWithItsArrow)
{
    TLVXGridPlan plan = MakePlan(3, 4);
    plan.Division = plan.Divide(Body);
    const QRectF area(QPointF(0, 0), Body);
    const double px = 4;
    const auto dark = [&](double degrees) {
        plan.RotationDeg = degrees;
        QImage image((area.size() * px).toSize(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        plan.PaintSheet(painter, area, px, 0);
        painter.end();
        // Dark pixels around the arrow's centre.
        const QPointF centre = TLVXGridPlan::NorthArrowCentre(area) * px;
        int count = 0;
        for (int y = int(centre.y()) - 8; y <= int(centre.y()) + 8; ++y)
            for (int x = int(centre.x()) - 8; x <= int(centre.x()) + 8; ++x)
                count += qGray(image.pixel(x, y)) < 128;
        return count;
    };
    EXPECT_EQ(dark(0), 0);
    EXPECT_GT(dark(30), 40);
}

}  // namespace
