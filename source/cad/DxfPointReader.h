// Survey points read from a DXF drawing, as surveys deliver them: POINT entities with
// an elevation, texts (TEXT, MTEXT) whose content is an elevation placed at the point,
// inserts of a survey block carrying the elevation in an attribute or in their Z, and the
// vertices of 3D polylines and of polylines with an elevation (contour lines). Surveys
// differ in how they lay these out, so the layer and the block are chosen by the user.
// The points feed the same import as a point file (PointImport.h).
#pragma once

#include <cstdint>
#include <string>

#include "SurveyPointFile.h"

// Names in UTF-8, whatever the file's code page.
struct TDxfPointOptions {
    std::string Layer;  // only entities on this layer; all layers when empty
    std::string Block;  // inserts of this block give points; none when empty
    bool Points = true;
    bool Texts = true;
    bool Polylines = true;
};

// What a DXF file offers, for the import dialog's choices.
struct TDxfContents {
    std::vector<std::string> Layers;  // of the entities, sorted
    std::vector<std::string> Blocks;  // inserted in the model, sorted
};

// The points in the order of the drawing; Line holds the entity's number in the file
// (from 1). Raises ESurveyFile naming the file for a file that is not a DXF drawing, is
// damaged or gives no point with the options chosen.
TSurveyPointFile ReadDxfSurveyPoints(const std::string& fileName, const TDxfPointOptions& options);
TSurveyPointFile ParseDxfSurveyPoints(const std::string& bytes, const std::string& fileName,
                                      const TDxfPointOptions& options);
TDxfContents ReadDxfContents(const std::string& fileName);
TDxfContents ReadDxfContentsOf(const std::string& bytes, const std::string& fileName);

// A DXF drawing of a survey is far larger than its points as text.
inline constexpr std::uint64_t MaxDxfFileBytes = std::uint64_t{1} << 30;
