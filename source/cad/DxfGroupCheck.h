// A DXF file checked before dxflib reads it: dxflib takes what it cannot read as 0 or
// skips it, so a damaged file would give points at wrong places without a word. Every
// group must be a code line with a known group code and a value line of that code's
// type, no line longer than dxflib reads, and the file must end with EOF.
#pragma once

#include <string>

// Raises ESurveyFile naming the file and the line of the first fault.
void CheckDxfGroups(const std::string& bytes, const std::string& fileName);
