/*
 * Places a project's survey points, and its site boundary with keep-outs, on the drawing's plane,
 * where grid node (I, J) sits at the root cell's XMin + (J - 1), YMax - (I - 1). Both functions
 * build a TGridFrame from the grid's placement to turn world easting and northing into node
 * positions, and both return empty results when the grid has no project model.
 */
#include "SurveyDrawingLayer.h"

#include "BoundaryRecords.h"
#include "EditCommands.h"
#include "GridPlacement.h"
#include "NodeSampling.h"
#include "SquareGrid.h"
#include "SquareGridGraphicData.h"
#include "SurveyLayer.h"
#include "SurveySurface.h"

std::shared_ptr<TSurveyLayer> BuildSurveyLayer(const TSquareGrid& grid, const TSquareGraphic& root,
                                               bool withEdges)
{
    auto layer = std::make_shared<TSurveyLayer>();
    IKDMModel* model = grid.ProjectModel();
    if (!model)
        return layer;
    const TGridPlacement placement = PlacementOf(grid);
    const TGridFrame frame(placement);
    // Node (I, J) of the grid stands at the root cell's top left plus a unit a square.
    const auto plane = [&](TLocalPoint local) {
        const TNodePosition node = frame.NodeAt(local);
        return std::pair{root.XMin + (node.J - 1), root.YMax - (node.I - 1)};
    };
    // Natural points first, then design points; each mark and edge carries its flag, and Names
    // stays parallel to Marks.
    for (bool natural : {true, false}) {
        const auto points = SurveyPointsOf(*model, natural);
        std::vector<TSurfacePoint> local;
        if (withEdges)
            local.reserve(points.size());
        for (const auto& p : points) {
            const TLocalPoint at = frame.ToLocal({p.Easting, p.Northing});
            const auto [x, y] = plane(at);
            layer->Marks.push_back({static_cast<float>(x), static_cast<float>(y),
                                    static_cast<float>(p.Elevation), natural});
            layer->Names.push_back(p.Name);
            if (withEdges)
                local.push_back({at.X, at.Y, p.Elevation});
        }
        // Fewer than two points make no edge, so no triangulation is built.
        if (!withEdges || local.size() < 2)
            continue;
        // Edges come in local coordinates and each end is mapped through the same plane conversion
        // as the marks.
        for (const auto& [from, to] : TSurveySurface(local).Edges()) {
            const auto [x1, y1] = plane(from);
            const auto [x2, y2] = plane(to);
            layer->Edges.push_back({{static_cast<float>(x1), static_cast<float>(y1),
                                     static_cast<float>(x2), static_cast<float>(y2)},
                                    natural});
        }
    }
    return layer;
}

std::vector<std::vector<std::array<float, 2>>> BuildSiteOutline(const TSquareGrid& grid,
                                                                const TSquareGraphic& root)
{
    std::vector<std::vector<std::array<float, 2>>> rings;
    IKDMModel* model = grid.ProjectModel();
    if (!model)
        return rings;
    const TSiteBoundary boundary = ReadSiteBoundary(*model);
    if (boundary.Empty())
        return rings;
    const TGridFrame frame(PlacementOf(grid));
    // Each ring becomes one list of plane points: the boundary first, then each keep-out in stored
    // order.
    const auto add = [&](const TWorldRing& ring) {
        auto& out = rings.emplace_back();
        for (const TWorldPoint& p : ring) {
            const TNodePosition node = frame.NodeAtWorld(p);
            out.push_back({static_cast<float>(root.XMin + (node.J - 1)),
                           static_cast<float>(root.YMax - (node.I - 1))});
        }
    };
    add(boundary.Outline);
    for (const TWorldRing& keepOut : boundary.KeepOuts) add(keepOut);
    return rings;
}
