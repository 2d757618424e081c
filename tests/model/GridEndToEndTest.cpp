// A small site entered the way an engineer enters it, with the change handling of the
// project window attached: every node from the elevation matrix, the site's design
// elevation, one square subdivided and its inner nodes surveyed. Every result is checked
// against values worked out here from the node heights.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "GridChangeDispatcher.h"
#include "GridTestSupport.h"
#include "VolumeCalculator.h"

namespace {

constexpr int Rows = 3;
constexpr int Cols = 4;
constexpr int Side = 20;
constexpr int DesignMm = 11500;  // the site's H0, 11.5 m

// Node (i, j) of the grid, in millimetres: between 10 and 13 m, so that some squares are
// cut, some fill and some crossed by the zero line.
int NaturalMm(int i, int j)
{
    return 10000 + (i * 1237 + j * 911) % 3000;
}

// Inner nodes of the subdivided square, on its own (n + 1) x (n + 1) net.
int ChildNaturalMm(int i, int j)
{
    return 11000 + (i * 311 + j * 173) % 1000;
}

std::string Metres(int mm)
{
    char text[32];
    std::snprintf(text, sizeof text, "%s%d.%03d", mm < 0 ? "-" : "", std::abs(mm) / 1000,
                  std::abs(mm) % 1000);
    return text;
}

// The volumes the formulas give for corner naturals a, b, c, d (mm) under the design.
TSquareCalcRec Expected(const int (&natural)[4], double side, int mode = 0)
{
    TSquareCalcRec rec;
    // design - natural in whole millimetres is exact; one division rounds it correctly.
    rec.HA = (DesignMm - natural[0]) / 1000.0;
    rec.HB = (DesignMm - natural[1]) / 1000.0;
    rec.HC = (DesignMm - natural[2]) / 1000.0;
    rec.HD = (DesignMm - natural[3]) / 1000.0;
    rec.SideLength = side;
    rec.CalcMode = mode;
    ComputeSquareVolumes(rec);
    return rec;
}

struct TListener {
    int Modified = 0;
    int Results = 0;
    // Every change marks the project modified; one of the project record may change
    // the result labels.
    void operator()(const TGridChange& change)
    {
        ++Modified;
        if (!change.ProjectFields.empty())
            ++Results;
    }
};

void ExpectResults(const TSquareBase& square, const TSquareCalcRec& rec)
{
    SCOPED_TRACE(square.Name());
    EXPECT_EQ(square.ZeroPointAB(), rec.ZeroPointAB);
    EXPECT_EQ(square.ZeroPointCB(), rec.ZeroPointCB);
    EXPECT_EQ(square.ZeroPointCD(), rec.ZeroPointCD);
    EXPECT_EQ(square.ZeroPointAD(), rec.ZeroPointAD);
}

TEST(GridEndToEnd, SiteEnteredThroughTheMatricesComputesEverySquareAndTheTotals)
{
    TTestGrid site = TTestGrid::Make(Rows, Cols, Side);
    TSquareGrid& grid = *site.Grid;
    TListener listener;
    TGridChangeDispatcher dispatcher(grid);
    auto subscription = dispatcher.Subscribe(std::ref(listener));

    for (int i = 1; i <= Rows + 1; ++i) {
        for (int j = 1; j <= Cols + 1; ++j) {
            TGridChangeDispatcher::TBatch batch(dispatcher);
            grid.SetNodeNatural(i, j, Metres(NaturalMm(i, j)));
        }
    }
    EXPECT_FALSE(grid.SquareAt(2, 2)->CanCalc()) << "no design elevation yet";
    grid.SetH0(Metres(DesignMm));

    // Square (2, 3) subdivided 2 x 2; its five inner nodes surveyed through the children.
    const int n = 2;
    TSingleSquare& parent = *grid.SquareAt(2, 3);
    parent.Subdivide(n);
    for (int i = 1; i <= n + 1; ++i) {
        for (int j = 1; j <= n + 1; ++j) {
            bool outerCorner = (i == 1 || i == n + 1) && (j == 1 || j == n + 1);
            if (outerCorner)
                continue;
            // The child whose corner A is the node, or the one to its left or above.
            int ci = std::min(i, n), cj = std::min(j, n);
            char corner = i <= n ? (j <= n ? 'A' : 'B') : (j <= n ? 'D' : 'C');
            TGridChangeDispatcher::TBatch batch(dispatcher);
            grid.SquareOrChild(2, 3, ci, cj)->SetCorner(corner, Metres(ChildNaturalMm(i, j)), true);
        }
    }
    grid.SquareAt(1, 1)->SetExtraExcavationVolume(-5);
    grid.SquareAt(3, 4)->SetNeedCalc(false);
    grid.SetExtraFillingVolume(7);

    double cut = -5, fill = 7, area = 0;
    for (int r = 1; r <= Rows; ++r) {
        for (int c = 1; c <= Cols; ++c) {
            const TSingleSquare& square = *grid.SquareAt(r, c);
            const int natural[4] = {NaturalMm(r, c), NaturalMm(r, c + 1), NaturalMm(r + 1, c + 1),
                                    NaturalMm(r + 1, c)};
            TSquareCalcRec own = Expected(natural, Side);
            ExpectResults(square, own);
            double squareCut = own.ExcavationPart, squareFill = own.FillingPart;
            if (r == 2 && c == 3) {
                // The parent's node values reach the corner children; the rest come from
                // the subdivision's own net.
                auto childNode = [&](int i, int j) {
                    if ((i == 1 || i == n + 1) && (j == 1 || j == n + 1))
                        return NaturalMm(r + (i - 1) / n, c + (j - 1) / n);
                    return ChildNaturalMm(i, j);
                };
                squareCut = squareFill = 0;
                for (int i = 1; i <= n; ++i) {
                    for (int j = 1; j <= n; ++j) {
                        const int childNatural[4] = {childNode(i, j), childNode(i, j + 1),
                                                     childNode(i + 1, j + 1), childNode(i + 1, j)};
                        TSquareCalcRec rec = Expected(childNatural, double(Side) / n);
                        const TChildSquare& child = site.Child(r, c, i, j);
                        ExpectResults(child, rec);
                        EXPECT_TRUE(child.CanCalc()) << child.Name();
                        EXPECT_DOUBLE_EQ(child.ExcavationVolume(), rec.ExcavationPart);
                        EXPECT_DOUBLE_EQ(child.FillingVolume(), rec.FillingPart);
                        squareCut += rec.ExcavationPart;
                        squareFill += rec.FillingPart;
                    }
                }
            }
            if (own.NoSolution && !(r == 2 && c == 3)) {
                EXPECT_FALSE(square.CanCalc()) << square.Name();
                squareCut = squareFill = 0;
            } else {
                EXPECT_TRUE(square.CanCalc()) << square.Name();
            }
            EXPECT_NEAR(square.ExcavationVolume(), squareCut, 1e-9) << square.Name();
            EXPECT_NEAR(square.FillingVolume(), squareFill, 1e-9) << square.Name();
            if (square.NeedCalc()) {
                cut += squareCut;
                fill += squareFill;
                area += Side * Side;
            }
        }
    }
    EXPECT_NEAR(grid.ExcavationVolume(), cut, 1e-9);
    EXPECT_NEAR(grid.FillingVolume(), fill, 1e-9);
    EXPECT_EQ(grid.Area(), area);
    EXPECT_LT(cut, 0);
    EXPECT_GT(fill, 7);
    EXPECT_GT(listener.Modified, 0);
    EXPECT_GT(listener.Results, 0);

    // The same project saved and opened again reads the same results.
    TTempFolder folder;
    const std::string file = folder.File("site.ewcdb");
    site.Save(file);
    TTestGrid reopened = TTestGrid::Load(file);
    EXPECT_EQ(reopened.Grid->ExcavationVolume(), grid.ExcavationVolume());
    EXPECT_EQ(reopened.Grid->FillingVolume(), grid.FillingVolume());
    EXPECT_EQ(reopened.Child(2, 3, 2, 2).FillingVolume(), site.Child(2, 3, 2, 2).FillingVolume());
}

}  // namespace
