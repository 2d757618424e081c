// The schema of a project: database "EWC" with the tables "Project", "Square" and
// "ChildSquare", their fields, captions, defaults and the formulas of the computed fields.
// The build writes it into the template "Original"; new projects start from that file.
#pragma once

#include <vector>

#include "KDMInterface.h"
#include "ProjectSchemaHistory.h"

inline constexpr const char* ProjectDatabaseName = "EWC";
inline constexpr const char* ProjectTemplateName = "Original";
inline constexpr const char* SurveyPointTableName = "SurveyPoint";
inline constexpr const char* BoundaryVertexTableName = "BoundaryVertex";

// The tables of the latest version (see ProjectSchemaHistory.h).
std::vector<TKDMTableInfo> ProjectSchemaTables();
// The tables as the first project files had them; later versions build on these.
std::vector<TKDMTableInfo> ProjectSchemaTablesOfVersion1();
// Version 2: the project's choice of triangular prisms for four-corner saddles, and the
// marks of child-square corners filled in from the parent's.
TProjectSchemaStep ProjectSchemaStepToVersion2();
// Version 3: the grid's place in the world (origin and rotation), and the table of survey
// points.
TProjectSchemaStep ProjectSchemaStepToVersion3();
// Version 4: the project's design surface (a plane through a reference point with slopes
// along the columns and rows, and how it was chosen) and its soil swell (loosening factors,
// planned import and export); the construction heights follow the plane.
TProjectSchemaStep ProjectSchemaStepToVersion4();

// The project fields of the design surface and the soil swell.
inline constexpr const char* DesignKindField = "DesignKind";
inline constexpr const char* DesignSlopeXField = "DesignSlopeX";
inline constexpr const char* DesignSlopeYField = "DesignSlopeY";
inline constexpr const char* DesignRefXField = "DesignRefX";
inline constexpr const char* DesignRefYField = "DesignRefY";
inline constexpr const char* DesignMinSlopeField = "DesignMinSlope";
inline constexpr const char* SwellKsField = "SwellKs";
inline constexpr const char* SwellKsFinalField = "SwellKsFinal";
inline constexpr const char* ImportVolumeField = "ImportVolume";
inline constexpr const char* ExportVolumeField = "ExportVolume";
// Version 5: the site boundary and keep-outs, each square's area inside, side slopes.
TProjectSchemaStep ProjectSchemaStepToVersion5();

// Adds the project database of the latest version to an empty model, marked with it.
void DefineProjectSchema(IKDMModel* model);
