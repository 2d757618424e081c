// What the squares of one table reach besides their own record: where each of their
// fields lies in the table, and the project record their H0 falls back to. A square
// recomputation touches some twenty fields; finding them by position spares a look-up
// by name on every access. Both are found once per table, from the table itself, so a
// project file whose fields lie in another order reads the same.
#pragma once

#include <array>
#include <string>

#include "KDMInterface.h"

enum TSquareField {
    sfName,
    sfRow,
    sfCol,
    sfNaturalHA,
    sfNaturalHB,
    sfNaturalHC,
    sfNaturalHD,
    sfDesignHA,
    sfDesignHB,
    sfDesignHC,
    sfDesignHD,
    sfConstructHA,
    sfConstructHB,
    sfConstructHC,
    sfConstructHD,
    sfH0,
    sfSideLength,
    sfCalcMode,
    sfNeedCalc,
    sfOnlyCalcByUser,
    sfExtraExcavationVolume,
    sfExtraFillingVolume,
    sfSoilComposition,
    sfCanCalc,
    sfExcavationVolume,
    sfFillingVolume,
    sfZeroPointAB,
    sfZeroPointCB,
    sfZeroPointCD,
    sfZeroPointAD,
    sfBoundaryCover,
    sfClippedArea,
    sfChildRow,  // squares only
    sfFieldCount
};

// The field's name as the schema spells it.
const std::string& SquareFieldName(TSquareField field);

class TSquareFields {
public:
    explicit TSquareFields(const IKDMTable& table);

    TKDMPtr<IKDMRecord> ProjectRecord() const { return Project->RecordAt(0); }

    // The field of a record of that table; a field the table lacks raises the engine's
    // own error for its name.
    TKDMPtr<IKDMField> Of(IKDMRecord& record, TSquareField field) const
    {
        int index = Indexes[field];
        return index >= 0 ? record.FieldAt(index) : record.FieldByName(SquareFieldName(field));
    }

private:
    std::array<int, sfFieldCount> Indexes;
    TKDMPtr<IKDMTable> Project;
};
