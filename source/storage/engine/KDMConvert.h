// Conversions between stored cells, the program's typed reads and writes, and the values
// of the expression language.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "KDMCell.h"
#include "KDMExpression.h"
#include "KDMInterface.h"

// A value written to a field becomes a cell of the field's type; raises EKDMException
// (kdmeConvert) naming the field and the value when it does not convert.
TKDMCell KDMCellFromText(const TKDMFieldInfo& field, std::string_view text);
TKDMCell KDMCellFromFloat(const TKDMFieldInfo& field, double value);
TKDMCell KDMCellFromInteger(const TKDMFieldInfo& field, std::int64_t value);
TKDMCell KDMCellFromBoolean(const TKDMFieldInfo& field, bool value);
TKDMCell KDMCellFromValue(const TKDMFieldInfo& field, const TExprValue& value);

// Reads; an empty cell reads "", 0 and false. Text that is not a number or a flag raises
// EKDMException naming the field and the text.
std::string KDMCellToString(const TKDMCell& cell);
double KDMCellToFloat(const TKDMFieldInfo& field, const TKDMCell& cell);
std::int64_t KDMCellToInteger(const TKDMFieldInfo& field, const TKDMCell& cell);
bool KDMCellToBoolean(const TKDMFieldInfo& field, const TKDMCell& cell);
TExprValue KDMCellToValue(const TKDMCell& cell);

