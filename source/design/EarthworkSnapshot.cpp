/*
 * Reads the grid's counted squares once into plain units, so volumes can be recomputed cheaply for
 * any vertical shift of the design plane. The constructor reads the saddle setting, the extra
 * volumes and the site cover, then calls AddUnit for each computed square or child. AddUnit
 * resolves each corner's design height and records its construction height. It also notes whether
 * the corner moves with the plane and tracks the largest height. At rebuilds a calculation record
 * per unit, adds the shift to the moving corners, and sums cut and fill.
 */
#include "EarthworkSnapshot.h"

#include <algorithm>
#include <cmath>

#include "BlankText.h"
#include "ChildSquare.h"
#include "DecimalText.h"
#include "ExactSum.h"
#include "SingleSquare.h"
#include "SquareGrid.h"
#include "VolumeCalculator.h"

namespace {

// The square's volumes by its method, with a four-corner saddle by prisms when the
// project asks for that, as the square's own computation does.
void UnitVolumes(TSquareCalcRec& rec, bool saddleByPrisms)
{
    ComputeSquareVolumes(rec);
    // Only a four-corner square (mode 0) with no solution is redone by prisms (mode 1); its parts
    // are zeroed before the second computation.
    if (rec.NoSolution && rec.CalcMode == 0 && saddleByPrisms) {
        rec.CalcMode = 1;
        rec.NoSolution = false;
        rec.ExcavationPart = 0;
        rec.FillingPart = 0;
        ComputeSquareVolumes(rec);
    }
}

}  // namespace

TEarthworkSnapshot::TEarthworkSnapshot(const TSquareGrid& grid, const TDesignPlane& plane)
{
    auto saddle = grid.ProjectTable()->RecordAt(0)->FindField("SaddleByPrisms");
    // A missing field means the setting is off.
    SaddleByPrisms = saddle && saddle->AsBoolean();
    // Extra volumes are kept as magnitudes, whatever their stored sign.
    Fixed.Cut = std::fabs(grid.ExtraExcavationVolume());
    Fixed.Fill = std::fabs(grid.ExtraFillingVolume());
    Cover = grid.Cover();
    Units.reserve(static_cast<std::size_t>(grid.RowCount()) * grid.ColCount());
    for (int r = 1; r <= grid.RowCount(); ++r) {
        for (int c = 1; c <= grid.ColCount(); ++c) {
            const TSingleSquare& square = *grid.SquareAt(r, c);
            if (!square.NeedCalc())
                continue;
            // The totals count the extras of a counted square and of its children.
            Fixed.Cut += std::fabs(square.ExtraExcavationVolume());
            Fixed.Fill += std::fabs(square.ExtraFillingVolume());
            // A square counts as subdivided only when it has more than one child row and its first
            // child exists; otherwise it is computed whole.
            const bool subdivided = square.GetChildRow() > 1 && square.ChildAt(1, 1);
            if (subdivided) {
                square.ForEachChild([&](const TChildSquare& child) {
                    Fixed.Cut += std::fabs(child.ExtraExcavationVolume());
                    Fixed.Fill += std::fabs(child.ExtraFillingVolume());
                    // Children's extras are counted even when the parent or child is computed only
                    // by the user; only computed volumes become units.
                    if (!square.OnlyCalcByUser() && !child.OnlyCalcByUser())
                        AddUnit(child, plane);
                });
            } else if (!square.OnlyCalcByUser()) {
                AddUnit(square, plane);
            }
        }
    }
}

void TEarthworkSnapshot::AddUnit(const TSquareBase& square, const TDesignPlane& plane)
{
    TUnit unit{};
    const TSquareSpot spot = square.Spot();
    // Without a cover, every square counts whole.
    const TCoverKind kind = Cover ? Cover->KindOf(spot) : TCoverKind::Whole;
    if (kind == TCoverKind::Outside)
        return;
    const std::string squareH0 = square.OwnH0();
    for (TCorner corner : {cnA, cnB, cnC, cnD}) {
        const std::string natural = square.NaturalH(corner);
        std::string design = square.StoredDesignH(corner);
        bool follows = false;
        // The design height comes from the corner, then the square's own H0, then the plane; only
        // a height taken from the plane moves with a shift.
        if (IsBlankText(design)) {
            design = squareH0;
            if (IsBlankText(design)) {
                design = plane.At(square.CornerPlace(corner));
                follows = true;
            }
        }
        // A corner without elevations leaves the square at 0 whatever the shift.
        if (IsBlankText(natural) || IsBlankText(design))
            return;
        // The difference is taken on the decimal texts; it is none when either text is not a
        // number, and that case is reported with the square and corner.
        auto height = DecimalDifference(design, natural);
        if (!height) {
            throw EKDMException(square.RecordLabel() + " 的 " + ConstructFieldName(corner) +
                                    " 无法计算：\"" + design + "\" 或 \"" + natural +
                                    "\" 不是有效的数字",
                                kdmeConvert);
        }
        unit.H[corner] = *height;
        if (follows)
            unit.Follows |= static_cast<std::uint8_t>(1u << corner);
        // Range holds the largest |design - natural|: heights 0.4, -2.1, 1.0 and 0.7 give 2.1,
        // which BalanceShift uses to bracket its search.
        Range = std::max(Range, std::fabs(*height));
    }
    const auto mode = square.CalcMode();
    // Modes outside 0..2 are stored as 3, so At can recognise and skip them for partial squares.
    unit.CalcMode = static_cast<std::uint8_t>(mode >= 0 && mode <= 2 ? mode : 3);
    unit.Side = square.SideLength();
    if (unit.Follows)
        ++Following;
    if (kind == TCoverKind::Partial) {
        PartialSpots.push_back(spot);
        // Stored one-based, so that 0 can mean a whole square.
        unit.Partial = static_cast<std::uint32_t>(PartialSpots.size());
    }
    Units.push_back(unit);
}

TEarthworkTotals TEarthworkSnapshot::At(double shift) const
{
    TExactSum cut, fill;
    for (const TUnit& unit : Units) {
        TSquareCalcRec rec;
        double* heights[4] = {&rec.HA, &rec.HB, &rec.HC, &rec.HD};
        for (int k = 0; k < 4; ++k)
            *heights[k] = (unit.Follows >> k) & 1 ? unit.H[k] + shift : unit.H[k];
        rec.SideLength = unit.Side;
        rec.CalcMode = unit.CalcMode;
        if (unit.Partial) {
            // A partial square with an unknown mode adds nothing.
            if (unit.CalcMode > 2)
                continue;
            Cover->PartialVolumes(PartialSpots[unit.Partial - 1], rec);
        } else {
            UnitVolumes(rec, SaddleByPrisms);
            // A square with no solution, even after the saddle retry, adds nothing to the totals.
            if (rec.NoSolution)
                continue;
        }
        // The cut is added as -ExcavationPart, so a negative excavation part counts as positive
        // cut.
        cut.Add(-rec.ExcavationPart);
        fill.Add(rec.FillingPart);
    }
    return {Fixed.Cut + cut.Value(), Fixed.Fill + fill.Value()};
}
