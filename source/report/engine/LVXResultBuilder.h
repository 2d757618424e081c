// Fills a template from the data store into a result matrix.
#pragma once

#include "LVXInterface.h"
#include "LVXTemplate.h"

// Reports progress every few hundred table rows and once finished; raises ELVXEngine
// naming the template line for unknown sources, fields and bad expressions.
TLVXPtr<ILVXResultMatrix> LVXBuildResult(const TLVXTemplate& source, ILVXDataStore* store,
                                         ILVXParameters* parameters, ILVXProgressHandler* progress);
