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
// Version 4: the site boundary and keep-outs, each square's area inside, side slopes.
TProjectSchemaStep ProjectSchemaStepToVersion4();

// Adds the project database of the latest version to an empty model, marked with it.
void DefineProjectSchema(IKDMModel* model);
