// terrava-cli: projects created, filled, changed and summed up from the command line,
// through the same document and model code as the application.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

// Runs one command line (without the program name). Returns the exit status: 0 done,
// 1 failed, 2 a command line that is not understood. A project file is written only
// when its command succeeded as a whole.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Writes what opening a project repaired or upgraded to the running command line's error
// stream, one "warning:" line each.
void WarnCli(const std::vector<std::string>& notes);

class TProjectDocument;
// Opens a project file, lets change edit it through the document's commands and saves it;
// the file is left alone when anything fails.
void ChangeCliProject(const std::string& file,
                      const std::function<void(TProjectDocument&)>& change);

struct TProjectSettings;
// Creates a project file of rows x cols squares of side metres (replacing a file there),
// writes the settings given (name, placement, design …), lets fill edit it through the
// document's commands, and saves it; nothing is written when anything fails.
void CreateCliProject(const std::string& file, int rows, int cols, int side,
                      const TProjectSettings& settings,
                      const std::function<void(TProjectDocument&)>& fill);
// Every setting of a project file, read without changing it.
TProjectSettings CliProjectSettings(const std::string& file);

// The usage text.
std::string CliUsage();

// A command beyond the built-in ones: the words after its name in, the exit status out.
// It raises ECliUsage for words it does not understand and any other error for a failure.
using TCliCommand = int (*)(const std::vector<std::string>& args, std::ostream& out);
// Adds the command and its lines of the usage text (each starting "  terrava-cli NAME").
void AddCliCommand(const std::string& name, const std::string& usage, TCliCommand command);
