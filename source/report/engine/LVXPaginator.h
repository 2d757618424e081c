// Lays a built report out on pages: the page setup, the page texts with their numbers,
// tables split across pages with their column titles repeated, and the plans.
#pragma once

#include "LVXInterface.h"

class TLVXPageSet;

// Appends the pages of result to pages; a result made elsewhere is laid out as a plain
// table. Raises ELVXEngine when the page setup leaves no room.
void LVXPaginate(ILVXResultMatrix& result, TLVXPageSet& pages);
