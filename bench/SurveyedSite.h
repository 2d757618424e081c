// The site the drawing and export benchmarks work on: every node surveyed on a smooth
// slope with ripples through the design elevation, so that zero lines cross a wide band;
// a few prism squares, excluded squares and subdivided squares spread evenly over it.
#pragma once

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "ChildSquare.h"
#include "KDMEngineUtils.h"
#include "ProjectSchema.h"
#include "SingleSquare.h"
#include "SquareGrid.h"
#include "SquareNames.h"

struct TSurveyedSite {
    TKDMPtr<IKDMModel> Model;
    std::unique_ptr<TSquareGrid> Grid;
};

namespace SurveyedSite {

constexpr int SubdivisionCount = 3;

// Natural elevation at a point of the grid in node units (1 … rows + 1 down, 1 … cols + 1
// across): a slope of 4 m from corner to corner through the design elevation of 10 m,
// with ripples of 0.6 m, so that zero lines run through a wide band across the site.
// Smooth, so that the nodes of a subdivision agree with their parent's corners.
inline double Natural(double i, double j, int rows, int cols)
{
    const double slope = 2.0 * ((i - 1) / rows + (j - 1) / cols - 1.0);
    return 10.0 + slope + 0.6 * std::sin(0.9 * j + 0.4 * i) * std::cos(0.7 * i - 0.3 * j);
}

inline std::string Text(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// A few squares of each kind the drawing marks, spread evenly over the grid so that any
// part of it in view has its share.
inline bool Prism(int r, int c)
{
    return (7 * r + 3 * c) % 23 == 0;
}
inline bool Excluded(int r, int c)
{
    return r % 11 == 2 && c % 5 == 1;
}
inline bool Subdivided(int r, int c)
{
    return r % 7 == 3 && c % 9 == 4;
}

}  // namespace SurveyedSite

// A surveyed site of side x side squares of 20 m with its design elevation at 10 m, computed.
inline std::unique_ptr<TSurveyedSite> MakeSurveyedSite(int side)
{
    using namespace SurveyedSite;
    auto site = std::make_unique<TSurveyedSite>();
    site->Model = KDMEngine()->CreateModel(true, 0);
    DefineProjectSchema(site->Model.Get());
    site->Grid = TSquareGrid::CreateNew(site->Model, "bench", side, side, 20);
    TSquareGrid& grid = *site->Grid;
    // The node copies go straight into the records, which is what the node setters end
    // with; the whole grid is computed once at the end.
    site->Model->BeginUpdate();
    for (int r = 1; r <= side; ++r) {
        for (int c = 1; c <= side; ++c) {
            IKDMRecord* record = grid.SquareAt(r, c)->DataRecord();
            const int nodes[4][2] = {{r, c}, {r, c + 1}, {r + 1, c + 1}, {r + 1, c}};
            for (int k = 0; k < 4; ++k)
                record->FieldByName(NaturalFieldName(static_cast<TCorner>(k)))
                    ->SetAsString(Text(Natural(nodes[k][0], nodes[k][1], side, side)));
        }
    }
    site->Model->EndUpdate();
    for (int r = 1; r <= side; ++r) {
        for (int c = 1; c <= side; ++c) {
            TSingleSquare& square = *grid.SquareAt(r, c);
            if (Prism(r, c))
                square.SetCalcMode(1);
            if (Excluded(r, c))
                square.SetNeedCalc(false);
            if (!Subdivided(r, c))
                continue;
            square.Subdivide(SubdivisionCount);
            TChildSquare& first = *square.ChildAt(1, 1);
            for (int i = 1; i <= SubdivisionCount + 1; ++i) {
                for (int j = 1; j <= SubdivisionCount + 1; ++j) {
                    const double at = r + (i - 1.0) / SubdivisionCount;
                    const double across = c + (j - 1.0) / SubdivisionCount;
                    first.SetNodeValue(i, j, true, Text(Natural(at, across, side, side)));
                }
            }
        }
    }
    grid.SetH0("10");
    grid.CalculateAll();
    return site;
}