/*
 * Samples a raster over the grid's world extent at each node's world position. It packages the
 * node counts and the raster size with one node command, which the report prints as text.
 */
#include "RasterImport.h"

#include <algorithm>

#include "EditCommands.h"
#include "ElevationRaster.h"
#include "NodeSampling.h"
#include "SquareGrid.h"

TRasterImport PrepareRasterImport(const TSquareGrid& grid, const std::string& fileName,
                                  bool natural)
{
    TElevationRaster raster(fileName);
    const TGridFrame frame(PlacementOf(grid));
    const int lines = grid.RowCount() + 1, columns = grid.ColCount() + 1;
    // Only the cells under the grid are read.
    TWorldPoint low{INFINITY, INFINITY}, high{-INFINITY, -INFINITY};
    // The grid may be rotated, so the window is the box around all four corner nodes in world
    // coordinates. A grid of one line or one column visits the same corner twice, which leaves the
    // box unchanged.
    for (double i : {1.0, static_cast<double>(lines)}) {
        for (double j : {1.0, static_cast<double>(columns)}) {
            TWorldPoint corner = frame.NodeWorld({i, j});
            low = {std::min(low.Easting, corner.Easting), std::min(low.Northing, corner.Northing)};
            high = {std::max(high.Easting, corner.Easting),
                    std::max(high.Northing, corner.Northing)};
        }
    }
    raster.LoadWindow(low, high);
    TNodeSamples samples = SampleNodes(frame, lines, columns, [&](TLocalPoint at) {
        // Sampling hands over local points, so each one is turned back into world coordinates
        // before the raster lookup.
        return raster.BilinearAt(frame.ToWorld(at));
    });
    TRasterImport result;
    result.Summary.Width = raster.Width();
    result.Summary.Height = raster.Height();
    result.Summary.NodesSet = samples.SetCount();
    result.Summary.NodesEmpty = samples.Values.size() - result.Summary.NodesSet;
    result.Command = NodeSamplesCommand(samples, natural);
    return result;
}

std::string RasterImportReport(const TRasterImportSummary& s)
{
    return "栅格大小: " + std::to_string(s.Width) + " x " + std::to_string(s.Height) + "\n" +
           "已赋值节点: " + std::to_string(s.NodesSet) + "\n" +
           "未赋值节点: " + std::to_string(s.NodesEmpty) + "\n";
}
