/*
 * Builds a survey point import without touching the grid. It merges points at one place, moves the
 * rest into the grid's local frame and triangulates them. It then samples every node from that
 * surface and wraps the kept points and one node command into a single TImportSurveyPoints. The
 * file-name overload only reads the file and delegates, and the report turns the summary into
 * text.
 */
#include "PointImport.h"

#include "EditCommands.h"
#include "NodeSampling.h"
#include "SquareGrid.h"

TPointImport PreparePointImport(const TSquareGrid& grid, TSurveyPointFile file,
                                const TPointImportOptions& options)
{
    TPointImport result;
    TPointImportSummary& summary = result.Summary;
    summary.Layout = file.Layout;
    summary.Encoding = file.Encoding;
    summary.PointsRead = file.Points.size();
    summary.Skipped = file.Skipped.size();
    summary.SkippedLines = std::move(file.Skipped);
    // Shrinks file.Points in place, so the surface and the kept records below see only merged
    // points. PointsRead was taken before this and still counts every point read.
    summary.DuplicatePoints = MergeDuplicatePoints(file.Points, options.Duplicates);
    summary.Duplicates = summary.DuplicatePoints.size();

    // Everything relative to the grid's first node, a place near the points.
    const TGridFrame frame(PlacementOf(grid));
    std::vector<TSurfacePoint> local;
    local.reserve(file.Points.size());
    for (const auto& p : file.Points) {
        TLocalPoint at = frame.ToLocal({p.Easting, p.Northing});
        local.push_back({at.X, at.Y, p.Elevation});
    }
    TSurveySurface surface(local);
    const int lines = grid.RowCount() + 1, columns = grid.ColCount() + 1;
    // The surface gives none outside the triangulation's hull or over a triangle with an edge
    // longer than MaxEdge, so those nodes stay NaN and count as empty.
    TNodeSamples samples = SampleNodes(frame, lines, columns, [&](TLocalPoint at) {
        return surface.ElevationAt(at, options.Method, options.MaxEdge);
    });
    summary.NodesSet = samples.SetCount();
    summary.NodesEmpty = samples.Values.size() - summary.NodesSet;
    std::vector<TSurveyPointRecord> kept;
    kept.reserve(file.Points.size());
    // Names and codes are moved out only here, after the surface has taken its own copy of the
    // coordinates and elevations.
    for (auto& p : file.Points)
        kept.push_back({std::move(p.Name), std::move(p.Code), p.Easting, p.Northing, p.Elevation});
    result.Command = std::make_unique<TImportSurveyPoints>(
        options.Natural, std::move(kept), NodeSamplesCommand(samples, options.Natural));
    return result;
}

TPointImport PreparePointImport(const TSquareGrid& grid, const std::string& fileName,
                                const TPointImportOptions& options)
{
    return PreparePointImport(grid, ReadSurveyPoints(fileName, options.Read), options);
}

std::string PointImportReport(const TPointImportSummary& s)
{
    std::string text = "读入测量点: " + std::to_string(s.PointsRead) + "\n" +
                       "跳过的行: " + std::to_string(s.Skipped) + "\n" +
                       "重复点: " + std::to_string(s.Duplicates) + "\n" +
                       "已赋值节点: " + std::to_string(s.NodesSet) + "\n" +
                       "未赋值节点: " + std::to_string(s.NodesEmpty) + "\n";
    for (const auto& line : s.SkippedLines)
        text += "跳过第 " + std::to_string(line.Line) + " 行：" + line.Reason + "\n";
    // Points of a drawing are numbered by entity, not by line.
    const std::string unit = s.Encoding == DxfPointsEncoding ? " 个图元" : " 行";
    for (const auto& d : s.DuplicatePoints) {
        // Merged points whose elevations are equal are only counted. Only points with differing
        // elevations are listed, in the unit that matches how their Line is numbered.
        if (!d.DifferentElevation())
            continue;
        text += "第 " + std::to_string(d.Line) + unit + "的点与第 " + std::to_string(d.FirstLine) +
                unit + "的点位置相同而高程不同（" + NodeElevationText(d.Elevation) + " / " +
                NodeElevationText(d.FirstElevation) + "）\n";
    }
    return text;
}
