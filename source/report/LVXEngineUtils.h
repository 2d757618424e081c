// Finds, loads and keeps the report engine library.
#pragma once

#include <string>

#include "LVXInterface.h"

// The engine, loading the library on first use: "libLVXEngine.so" in the program's
// folder, else the file named by the environment variable LVXEngine. Raises ELVXEngine
// when the library is missing, cannot be loaded or yields no engine. The engine is
// attached to no host once, when it is created.
TLVXPtr<ILVXEngine> LVXEngine();

// Lets go of the shared engine; the next LVXEngine() creates a new one. Called at exit.
// The library itself stays loaded: the Qt classes it registered must outlive the
// program's static destruction.
void ReleaseLVXEngine();

// The path LVXEngine() would load (it need not exist).
std::string LVXEngineFileName();

// Loads the library at a path and creates an engine from it, independently of the shared
// engine above. The library stays loaded for the life of the process. Raises ELVXEngine
// like LVXEngine().
TLVXPtr<ILVXEngine> LoadLVXEngineFrom(const std::string& fileName);
