// The program's version, one text for the desktop program, the batch tool and the About
// box: the release number and, when built from a git checkout, where in its history.
#pragma once

#include <string>

// "0.1.0 (g1a2b3c4)" or "0.1.0".
std::string ProgramVersionText();
// "0.1.0".
std::string ProgramVersionNumber();
