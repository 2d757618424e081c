/*
 * The field name is looked up by exact comparison in the short list of changed project fields.
 */
#include "GridChange.h"

#include <algorithm>

bool TGridChange::ProjectFieldChanged(const std::string& name) const
{
    return std::find(ProjectFields.begin(), ProjectFields.end(), name) != ProjectFields.end();
}
