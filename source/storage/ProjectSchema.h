// The schema of a project: database "EWC" with the tables "Project", "Square" and
// "ChildSquare", their fields, captions, defaults and the formulas of the computed fields.
// The build writes it into the template "Original"; new projects start from that file.
#pragma once

#include <vector>

#include "KDMInterface.h"

inline constexpr const char* ProjectDatabaseName = "EWC";
inline constexpr const char* ProjectTemplateName = "Original";

std::vector<TKDMTableInfo> ProjectSchemaTables();

// Adds the project database to an empty model.
void DefineProjectSchema(IKDMModel* model);
