// Opening a project file as the program does. The file's version decides which schema
// it must have: a newer version than the program knows is refused, an older one is read
// into the latest schema and upgraded. The schema comes from the program, never from the
// file: a file whose formulas differ from the program's for its version is read with the
// program's formulas, and the user is told. Standard C++; the engine is reached through
// its loader.
#pragma once

#include <string>
#include <vector>

#include "KDMInterface.h"
#include "ProjectSchemaHistory.h"

struct TProjectFileLoad {
    TKDMPtr<IKDMModel> Model;  // of the latest schema, marked with the latest version
    int FileVersion = 1;       // as the file recorded it
    // What opening repaired or upgraded, one sentence each, naming the file.
    std::vector<std::string> Notes;
};

// Raises EKDMEngine with kdmeFile, naming the file, for a file that is not a project of a
// version the program knows ("由更新版本的程序创建" for a newer one), and for any fault the
// engine finds in it. A file whose records need an upgrade step is read writable.
TProjectFileLoad LoadProjectFile(
    const std::string& fileName, bool readOnly,
    const TProjectSchemaHistory& history = TProjectSchemaHistory::Program());

// Checks a file's schema against the program's for the file's version, without reading
// its records: the version (FileVersion) and the notes LoadProjectFile would give.
TProjectFileLoad CheckProjectFileSchema(
    const std::string& fileName,
    const TProjectSchemaHistory& history = TProjectSchemaHistory::Program());

// The same through a given engine rather than the shared one.
TProjectFileLoad LoadProjectFile(IKDMEngine& engine, const std::string& fileName, bool readOnly,
                                 const TProjectSchemaHistory& history);
TProjectFileLoad CheckProjectFileSchema(IKDMEngine& engine, const std::string& fileName,
                                        const TProjectSchemaHistory& history);
