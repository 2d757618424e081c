/*
 * Carries out and encodes the site command. Apply checks both slope values and then the boundary
 * before it writes anything, and only then writes the boundary records and the merged slope
 * settings into the model. Encode writes each optional field as a presence byte followed by its
 * value, in a fixed order that a reader must follow.
 */
#include "SiteCommands.h"

#include <cmath>
#include <stdexcept>

#include "BoundaryCheck.h"
#include "BoundaryRecords.h"
#include "ByteCodec.h"
#include "CommandCodec.h"
#include "ProjectDocument.h"
#include "SquareGrid.h"

std::string TSetSite::Text() const
{
    if (Edit.Boundary)
        return Edit.Boundary->Empty() ? "删除场地边界" : "设置场地边界";
    return "修改边坡设置";
}

void TSetSite::Apply(TProjectDocument& document)
{
    IKDMModel& model = *document.Model();
    TSlopeSettings slopes = ReadSlopeSettings(model);
    for (const auto& [value, name] :
         {std::pair{Edit.SlopeCut, "挖方边坡系数"}, std::pair{Edit.SlopeFill, "填方边坡系数"}}) {
        // A slope that is given must be finite and lie from 0 to MaxSlope. NaN fails isfinite, and
        // a value such as -1 or 150 raises before any record is written.
        if (value && !(std::isfinite(*value) && *value >= 0 && *value <= MaxSlope))
            throw std::invalid_argument(std::string(name) + "应在 0 到 100 之间");
    }
    if (Edit.Boundary) {
        CheckSiteBoundary(*Edit.Boundary);
        WriteSiteBoundary(model, *Edit.Boundary);
    }
    // Fields left unset keep the values read from the model, so a boundary-only edit writes the
    // slopes back unchanged.
    slopes.Cut = Edit.SlopeCut.value_or(slopes.Cut);
    slopes.Fill = Edit.SlopeFill.value_or(slopes.Fill);
    slopes.InTotals = Edit.SlopesInTotals.value_or(slopes.InTotals);
    WriteSlopeSettings(model, slopes);
}

namespace {

void WriteRing(TByteWriter& out, const TWorldRing& ring)
{
    out.U32(static_cast<std::uint32_t>(ring.size()));
    for (const auto& point : ring) {
        out.F64(point.Easting);
        out.F64(point.Northing);
    }
}

}  // namespace

void TSetSite::Encode(TByteWriter& out) const
{
    out.U8(static_cast<std::uint8_t>(TCommandKind::Site));
    // An absent boundary writes only this zero byte. A present one writes the outline ring, the
    // keep-out count, and then each keep-out ring.
    out.U8(Edit.Boundary ? 1 : 0);
    if (Edit.Boundary) {
        WriteRing(out, Edit.Boundary->Outline);
        out.U32(static_cast<std::uint32_t>(Edit.Boundary->KeepOuts.size()));
        for (const auto& ring : Edit.Boundary->KeepOuts) WriteRing(out, ring);
    }
    for (const auto& value : {Edit.SlopeCut, Edit.SlopeFill}) {
        out.U8(value ? 1 : 0);
        if (value)
            out.F64(*value);
    }
    // Two bytes when set (the flag, then the value), one when unset.
    out.U8(Edit.SlopesInTotals ? 1 : 0);
    if (Edit.SlopesInTotals)
        out.U8(*Edit.SlopesInTotals ? 1 : 0);
}
