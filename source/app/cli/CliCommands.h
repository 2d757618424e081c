// terrava-cli: projects created, filled, changed and summed up from the command line,
// through the same document and model code as the application.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// Runs one command line (without the program name). Returns the exit status: 0 done,
// 1 failed, 2 a command line that is not understood. A project file is written only
// when its command succeeded as a whole.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The usage text.
std::string CliUsage();
