// The values of a loaded project's records that the program's own inputs would never have
// let in. A project file is outside input: such a value is refused with its record and
// field named, before anything is computed from it. The rules are the inputs' own, never
// stricter, so every file the program saves reads back.
#pragma once

#include <string>

#include "KDMInterface.h"
#include "SquareFields.h"

// The project record: side length, design elevation, extra volumes and soil shares.
void CheckProjectRecord(IKDMRecord& project);

// A square's or child square's own values: elevations, calculation mode, soil, extra
// volumes. label names the record in messages ("方格 FG1_3").
void CheckSquareRecord(IKDMRecord& record, const TSquareFields& fields, const std::string& label);
