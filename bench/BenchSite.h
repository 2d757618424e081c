// A site of rows x cols squares on the real engine for the benchmarks: every node surveyed
// (SurveyElevation.h), the site's H0 at 11 m, so that most squares are all cut or all fill
// and a good share are crossed by a zero line; the node copies written straight into the
// records, which is what the node setters end with. Squares by the mode given.
#pragma once

#include <cstdint>
#include <memory>

#include "KDMEngineUtils.h"
#include "ProjectSchema.h"
#include "SingleSquare.h"
#include "SquareGrid.h"
#include "SurveyElevation.h"

struct TBenchSite {
    TKDMPtr<IKDMModel> Model;
    std::unique_ptr<TSquareGrid> Grid;
};

inline TBenchSite MakeBenchSite(int rows, int cols, int side = 20, int calcMode = 0)
{
    TBenchSite site;
    site.Model = KDMEngine()->CreateModel(true, 0);
    DefineProjectSchema(site.Model.Get());
    site.Grid = TSquareGrid::CreateNew(site.Model, "bench", rows, cols, side);
    site.Grid->SetH0("11");
    site.Model->BeginUpdate();
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            IKDMRecord* record = site.Grid->SquareAt(r, c)->DataRecord();
            const int nodes[4][2] = {{r, c}, {r, c + 1}, {r + 1, c + 1}, {r + 1, c}};
            for (int k = 0; k < 4; ++k) {
                auto seed = static_cast<std::uint64_t>(nodes[k][0]) * 100003 + nodes[k][1];
                record->FieldByName(NaturalFieldName(static_cast<TCorner>(k)))
                    ->SetAsString(Elevation(seed));
            }
            if (calcMode != 0)
                record->FieldByName("CalcMode")->SetAsInteger(calcMode);
        }
    }
    site.Model->EndUpdate();
    return site;
}
