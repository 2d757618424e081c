// The image exporter: one picture per page in a folder, on white, at a chosen resolution.
#pragma once

#include "LVXInterface.h"

class TLVXPageSet;
class TLVXProviderDescription;

// Runs "path=FOLDER; type=png|jpg|bmp; dpi=N" (PNG at 150 dpi when not given): files
// "page-001.png"… with as many digits as the page count needs. The number of files
// written; ELVXEngine on a bad description or a folder or file that cannot be written.
// The pages are written into a hidden folder inside the target and moved into place when
// all are done, so a failure or a cancel leaves the folder as it was.
int LVXWriteImages(const TLVXPageSet& pages, const TLVXProviderDescription& description,
                   ILVXProgressHandler* progress = nullptr);
