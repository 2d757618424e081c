// Survey points onto a project's nodes: read the file, merge points at one place,
// triangulate, interpolate each node, and hand back one command that keeps the points in
// the project and writes the nodes (one recomputation, one step of the undo history). Shared by the
// window and the batch tool.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "SurveyDuplicates.h"
#include "SurveyPointFile.h"
#include "SurveySurface.h"

class TSquareGrid;
class TProjectCommand;

struct TPointImportOptions {
    TSurveyReadOptions Read;
    TDuplicatePolicy Duplicates = TDuplicatePolicy::KeepFirst;
    bool Natural = true;  // the natural surface, else the design surface
    TInterpolationMethod Method = TInterpolationMethod::Tin;
    double MaxEdge = 0;  // no limit when 0
};

struct TPointImportSummary {
    std::size_t PointsRead = 0;  // points on good lines
    std::size_t Skipped = 0;     // bad lines left out
    std::size_t Duplicates = 0;  // points merged into an earlier one at the same place
    std::size_t NodesSet = 0;
    std::size_t NodesEmpty = 0;  // outside the hull or beyond the longest edge: not entered
    std::vector<TSkippedLine> SkippedLines;
    std::vector<TDuplicatePoint> DuplicatePoints;
    TSurveyLayout Layout = TSurveyLayout::Auto;
    std::string Encoding;
};

struct TPointImport {
    TPointImportSummary Summary;
    // Keeps the points (after merging) for the surface in the project, in place of those
    // it had, and writes the nodes.
    std::unique_ptr<TProjectCommand> Command;
};

// Reads nothing into the grid; the caller runs the command. Raises ESurveyFile for a
// file that cannot be imported.
TPointImport PreparePointImport(const TSquareGrid& grid, TSurveyPointFile file,
                                const TPointImportOptions& options);
TPointImport PreparePointImport(const TSquareGrid& grid, const std::string& fileName,
                                const TPointImportOptions& options);

// The encoding a reader of drawings gives its points, whose Line is an entity's number.
inline constexpr const char* DxfPointsEncoding = "DXF";

// The summary as the batch tool prints it and the window shows it, in Chinese, one item
// a line, with the skipped lines and the points at one place with differing elevations.
std::string PointImportReport(const TPointImportSummary& summary);
