// Lays a built report out on pages: the page setup, the page texts with their numbers,
// tables split across pages with their column titles repeated, and the plans.
#pragma once

#include "LVXInterface.h"

class TLVXPageSet;

// Appends the pages of result to pages; a result made elsewhere is laid out as a plain
// table. Raises ELVXEngine when the page setup leaves no room. The pages keep the result
// and are made from it one at a time when asked for, so only the rows' places on the pages
// are held besides it.
void LVXPaginate(ILVXResultMatrix& result, TLVXPageSet& pages,
                 ILVXProgressHandler* progress = nullptr);
