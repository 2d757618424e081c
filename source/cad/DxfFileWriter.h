// Writes a drawing as a DXF file (AutoCAD 2000, ASCII) through dxflib, its texts in the
// Chinese code page (DxfTextEncoding.h). The file is written under a temporary name
// beside the target and moved over it only once complete, so a failure leaves no torn
// file and an existing one as it was.
#pragma once

#include <stdexcept>
#include <string>

#include "CadDrawing.h"

class ECadFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raises ECadFile naming the file when it cannot be written.
void WriteDxfFile(const TCadDrawing& drawing, const std::string& fileName);
