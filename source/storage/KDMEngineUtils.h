// Finds, loads and releases the data engine library.
#pragma once

#include <string>

#include "KDMInterface.h"

// The engine, loading the library on first use: "libKDMEngine.so" in the program's
// folder, else the file named by the environment variable KDMEngine. Raises EKDMEngine
// when the library is missing, cannot be loaded, yields no engine or is too old.
TKDMPtr<IKDMEngine> KDMEngine();

// Lets go of the engine and unloads the library; the next KDMEngine() loads it again.
// Called at exit; every engine object must have been released before.
void ReleaseKDMEngine();

// The path KDMEngine() would load (it need not exist).
std::string KDMEngineFileName();

// Loads the library at a path and checks it, independently of the shared engine above.
// The library stays loaded for the life of the process. Raises EKDMEngine like KDMEngine().
TKDMPtr<IKDMEngine> LoadKDMEngineFrom(const std::string& fileName);

// The folder of the running executable, with a trailing '/'.
std::string ProgramFolder();

// A file the program ships (template, settings, engine library): beside the program, as
// in a build folder, else in an installed tree's lib/terrava/ or share/terrava/ beside
// the program's bin/, else (when it is nowhere) the path beside the program.
std::string ProgramFile(const std::string& name);

// The program runs from an installed tree (its files under share/terrava/), not from a
// build folder with its files beside it.
bool InstalledProgram();

// Where an engine library is looked for: the file in the program's folder when it exists,
// else the file named by the environment variable, else the installed library folder,
// else the program's folder again.
std::string EngineLibraryPath(const std::string& libraryName, const char* variable);

// The version this program expects, and the rule: the number after the last dot of the
// engine's Version must be at least the expected one.
inline constexpr const char* KDMExpectedVersion = "2.5.13";
bool KDMVersionAccepted(const std::string& version, int* found = nullptr);
