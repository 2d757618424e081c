// The PDF exporter: every page on a paper of its own size and orientation, text as text.
#pragma once

#include "LVXInterface.h"

class TLVXPageSet;
class TLVXProviderDescription;

// Runs "path=FILE"; the number of pages written, each told to progress as it is. The file
// is written beside the target and renamed over it, so a failure or a cancel leaves any
// earlier file as it was. ELVXEngine on a missing path or a file that cannot be written.
int LVXWritePdf(const TLVXPageSet& pages, const TLVXProviderDescription& description,
                ILVXProgressHandler* progress = nullptr);
