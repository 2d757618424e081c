/*
 * Gives each TSquareField its schema name from a list kept in enum order, and resolves every name
 * to a field position once per table.
 */
#include "SquareFields.h"

namespace {

// Must match TSquareField entry for entry, since SquareFieldName and the constructor index this
// list by enum value.
const std::array<std::string, sfFieldCount> Names = {
    "Name",
    "Row",
    "Col",
    "NaturalHA",
    "NaturalHB",
    "NaturalHC",
    "NaturalHD",
    "DesignHA",
    "DesignHB",
    "DesignHC",
    "DesignHD",
    "ConstructHA",
    "ConstructHB",
    "ConstructHC",
    "ConstructHD",
    "H0",
    "SideLength",
    "CalcMode",
    "NeedCalc",
    "OnlyCalcByUser",
    "ExtraExcavationVolume",
    "ExtraFillingVolume",
    "SoilComposition",
    "CanCalc",
    "ExcavationVolume",
    "FillingVolume",
    "ZeroPointAB",
    "ZeroPointCB",
    "ZeroPointCD",
    "ZeroPointAD",
    "BoundaryCover",
    "ClippedArea",
    "ChildRow",
};

}  // namespace

const std::string& SquareFieldName(TSquareField field)
{
    return Names[field];
}

TSquareFields::TSquareFields(const IKDMTable& table)
    : Project(table.Database()->TableByName("Project"))
{
    // A negative index is what Of treats as a missing field, handing that field to FieldByName
    // instead.
    for (int f = 0; f < sfFieldCount; ++f) Indexes[f] = table.FieldIndex(Names[f]);
}
