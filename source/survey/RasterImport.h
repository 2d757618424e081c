// An elevation raster onto a project's nodes: each node takes the raster's bilinear value
// at its world position; one command writes them all.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

class TSquareGrid;
class TSetNodeElevations;

struct TRasterImportSummary {
    int Width = 0, Height = 0;  // the raster's cells
    std::size_t NodesSet = 0;
    std::size_t NodesEmpty = 0;  // outside the raster or on no-data cells: not entered
};

struct TRasterImport {
    TRasterImportSummary Summary;
    std::unique_ptr<TSetNodeElevations> Command;
};

// Raises ESurveyFile for a raster that cannot be read.
TRasterImport PrepareRasterImport(const TSquareGrid& grid, const std::string& fileName,
                                  bool natural);

std::string RasterImportReport(const TRasterImportSummary& summary);
