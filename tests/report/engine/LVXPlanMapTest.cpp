// The colour map under the report's plan: each square shaded from its corners (or its
// children's), nothing where a square is left out or lacks a height, the range from the
// data unless fixed, and the colour bar in the sheet's legend.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

#include "CutFillColourMap.h"
#include "LVXGridPlan.h"

namespace {

TLVXPlanSquare Square(int row, int col, std::array<double, 4> heights)
{
    TLVXPlanSquare square;
    square.Row = row;
    square.Col = col;
    square.Height = heights;
    square.HasHeight = true;
    return square;
}

QRgb Colour(double height, double range)
{
    const TMapColour c = CutFillColour(height, range);
    return qRgb(c.R, c.G, c.B);
}

// 2 x 3 squares: a level cut, a slope falling from the top edge to zero at the bottom, a
// square left out, one with a corner without height, one divided 2 x 2 and a level fill.
TLVXGridPlan MakeMapPlan()
{
    TLVXGridPlan plan;
    plan.Rows = 2;
    plan.Cols = 3;
    plan.SideLength = 10;
    plan.Squares.push_back(Square(1, 1, {-0.3, -0.3, -0.3, -0.3}));
    plan.Squares.push_back(Square(1, 2, {0.4, 0.4, 0, 0}));
    TLVXPlanSquare out = Square(1, 3, {-2, -2, -2, -2});
    out.Counted = false;
    plan.Squares.push_back(out);
    plan.Squares.push_back(Square(2, 1, {0.1, 0.1, LVXNoValue, 0.1}));
    TLVXPlanSquare divided = Square(2, 2, {0, 0, 0, 0});
    divided.ChildRow = 2;
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 2; ++c) {
            const double h = r == 1 && c == 2 ? -1.0 : 0.2;
            divided.Children.push_back(Square(r, c, {h, h, h, h}));
        }
    plan.Squares.push_back(divided);
    plan.Squares.push_back(Square(2, 3, {0.5, 0.5, 0.5, 0.5}));
    plan.MapRange = 1;
    return plan;
}

TEST(LVXPlanMap, SquaresAreShadedFromTheirCornersOrTheirChildren)
{
    const TLVXGridPlan plan = MakeMapPlan();
    constexpr int K = 4;
    const QImage image = plan.MapImage(plan.Whole(), K);
    ASSERT_EQ(image.size(), QSize(3 * K, 2 * K));
    const auto at = [&](int row, int col, int i, int j) {
        return image.pixel((col - 1) * K + j, (row - 1) * K + i);
    };
    for (int i = 0; i < K; ++i)
        for (int j = 0; j < K; ++j) {
            SCOPED_TRACE(testing::Message() << "sample " << i << "," << j);
            EXPECT_EQ(at(1, 1, i, j), Colour(-0.3, 1));
            // Falls linearly from 0.4 on the top edge to 0 on the bottom one.
            EXPECT_EQ(at(1, 2, i, j), Colour(0.4 * (1 - (i + 0.5) / K), 1));
            EXPECT_EQ(qAlpha(at(1, 3, i, j)), 0) << "left out";
            EXPECT_EQ(qAlpha(at(2, 1, i, j)), 0) << "a corner without height";
            const bool cutChild = i < K / 2 && j >= K / 2;
            EXPECT_EQ(at(2, 2, i, j), Colour(cutChild ? -1.0 : 0.2, 1));
            EXPECT_EQ(at(2, 3, i, j), Colour(0.5, 1));
        }
    // Cut is warm, fill cool.
    EXPECT_GT(qRed(at(1, 1, 0, 0)), qBlue(at(1, 1, 0, 0)));
    EXPECT_LT(qRed(at(2, 3, 0, 0)), qBlue(at(2, 3, 0, 0)));
    // A part of the grid, as a sheet takes it.
    const QImage part = plan.MapImage({2, 2, 3, 3}, K);
    ASSERT_EQ(part.size(), QSize(K, K));
    EXPECT_EQ(part.pixel(0, 0), Colour(0.5, 1));
}

TEST(LVXPlanMap, TheRangeFromTheDataLeavesAnOutlierOut)
{
    TLVXGridPlan plan;
    plan.Rows = 10;
    plan.Cols = 10;
    for (int r = 1; r <= 10; ++r)
        for (int c = 1; c <= 10; ++c) {
            const double h = r == 1 && c == 1 ? -80.0 : 0.3 * (((r + c) % 2) ? 1 : -1);
            plan.Squares.push_back(Square(r, c, {h, h, h, h}));
        }
    EXPECT_DOUBLE_EQ(plan.DataMapRange(), 0.5) << "0.3 m made round, not the 80 m outlier";
    // Squares left out do not count.
    for (TLVXPlanSquare& square : plan.Squares) square.Counted = square.Row > 1 || square.Col > 1;
    plan.Squares[1].Height = {-4, -4, -4, -4};
    EXPECT_DOUBLE_EQ(plan.DataMapRange(), 0.5);
}

// A sheet drawn with and without the map: the map colours the squares' insides and the
// legend carries the colour bar.
TEST(LVXPlanMap, TheSheetIsColouredAndItsLegendCarriesTheBar)
{
    TLVXGridPlan plan = MakeMapPlan();
    const QSizeF body(175, 261);
    plan.Division = plan.Divide(body);
    const QRectF area(QPointF(0, 0), body);
    const double px = 3;
    const auto paint = [&](bool map) {
        plan.ShowMap = map;
        QImage image((area.size() * px).toSize(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        plan.PaintSheet(painter, area, px, 0);
        return image;
    };
    const auto coloured = [](const QImage& image, QRect where) {
        int count = 0;
        for (int y = where.top(); y <= where.bottom(); ++y)
            for (int x = where.left(); x <= where.right(); ++x) {
                const QRgb p = image.pixel(x, y);
                count += std::abs(qRed(p) - qBlue(p)) > 40;
            }
        return count;
    };
    const QImage plain = paint(false);
    const QImage mapped = paint(true);
    // A quarter of the level cut square, away from its frame and texts.
    const double side = plan.Division.Layout.SideMm;
    const QPointF topLeft = plan.SheetGridTopLeft(area);
    const QRect cut(((topLeft + QPointF(side * 0.1, side * 0.6)) * px).toPoint(),
                    QSize(int(side * 0.2 * px), int(side * 0.2 * px)));
    EXPECT_EQ(coloured(plain, cut), 0);
    EXPECT_GT(coloured(mapped, cut), cut.width() * cut.height() / 2);
    // Below the grid, in the sheet's foot: the colour bar, 40 mm of colours, comes in.
    const int footTop = int((topLeft.y() + 2 * side + 1) * px);
    const QRect foot(0, footTop, plain.width(), plain.height() - footTop);
    EXPECT_GT(coloured(mapped, foot) - coloured(plain, foot), int(20 * px * 2 * px));
}

}  // namespace
