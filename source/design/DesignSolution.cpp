/*
 * Works out a TDesignSolution from a request without writing to the project. SolveDesign reads the
 * stored design and overrides any swell values the request gives. When a kind is requested, it
 * replaces the plane through PlaneOf. When a balance is asked and the height is blank, it fills
 * the height from the natural mean. It then builds one TEarthworkSnapshot and either balances it
 * or totals it with no shift. Every error meant for the user is thrown as std::invalid_argument.
 */
#include "DesignSolution.h"

#include <cmath>
#include <stdexcept>

#include "BlankText.h"
#include "DecimalText.h"
#include "DesignFit.h"
#include "EarthworkSnapshot.h"
#include "SquareGrid.h"

namespace {

void CheckFinite(double value, const char* name)
{
    // NaN fails every comparison, so a plain range check alone would let it through.
    if (!std::isfinite(value))
        throw std::invalid_argument(std::string(name) + " 应为有限的数");
}

// The surface asked for, before any balance.
TDesignPlane PlaneOf(const TSquareGrid& grid, const TDesignRequest& request,
                     const TProjectDesign& current, std::optional<double> average)
{
    // The reference is also where the current plane is read when the request keeps the height.
    const TSitePoint reference = request.Reference.value_or(SiteCentre(grid));
    CheckFinite(reference.X, "基准点坐标");
    CheckFinite(reference.Y, "基准点坐标");
    // Without a height of its own, the plane keeps the project's height at its reference
    // point, or starts from the textbook level.
    auto height = [&]() -> std::string {
        if (request.H0)
            return *request.H0;
        // With no H0 given, the height is the current plane's height at this reference; the
        // natural mean is used only when that text is blank.
        std::string kept = current.Plane.At(reference);
        if (!IsBlankText(kept) || !average)
            return kept;
        return FormatGeneral(*average);
    };
    TDesignPlane plane;
    // Kind is dereferenced without a check; SolveDesign calls this only when request.Kind holds a
    // value.
    switch (*request.Kind) {
        case dkLevel:
            plane.H0 = height();
            break;
        case dkSlopes:
            CheckFinite(request.SlopeX, "坡度");
            CheckFinite(request.SlopeY, "坡度");
            plane.H0 = height();
            plane.SlopeX = request.SlopeX;
            plane.SlopeY = request.SlopeY;
            plane.RefX = reference.X;
            plane.RefY = reference.Y;
            break;
        case dkBestFit: {
            // Written as a failed isfinite or a negative value, so NaN and infinities are rejected
            // as well.
            if (!std::isfinite(request.MinSlope) || request.MinSlope < 0)
                throw std::invalid_argument("最小排水坡度应为非负数");
            auto fitted = FitDesignPlane(grid, reference, request.MinSlope);
            if (!fitted)
                throw std::invalid_argument("没有自然标高齐全的方格，无法拟合设计面");
            plane = *fitted;
            break;
        }
    }
    // A blank height passes here, since a balance fills it later; any other text must be a decimal
    // number.
    if (!IsBlankText(plane.H0) && !IsDecimalText(plane.H0))
        throw std::invalid_argument("设计标高 \"" + plane.H0 + "\" 不是有效的数字");
    return plane;
}

}  // namespace

TDesignSolution SolveDesign(const TSquareGrid& grid, const TDesignRequest& request)
{
    TDesignSolution solution;
    const TNaturalMean mean = grid.NaturalMean();
    if (mean.Weight > 0)
        solution.AverageH0 = mean.Sum.Value() / mean.Weight;

    TProjectDesign& design = solution.Design;
    // Starts from the design stored in the project table's first record, so request fields left
    // unset keep the project's values.
    design = ReadProjectDesign(*grid.ProjectTable()->RecordAt(0));
    if (request.Ks)
        design.Swell.Ks = *request.Ks;
    if (request.KsFinal)
        design.Swell.KsFinal = *request.KsFinal;
    if (request.Import)
        design.Swell.Import = *request.Import;
    if (request.Export)
        design.Swell.Export = *request.Export;
    // The check runs after the overrides, so a bad stored value that the request does not override
    // still throws.
    CheckSoilSwell(design.Swell);
    if (request.Kind) {
        design.Plane = PlaneOf(grid, request, design, solution.AverageH0);
        design.Kind = *request.Kind;
        // MinSlope is kept only for a best fit; every other kind records 0.
        design.MinSlope = *request.Kind == dkBestFit ? request.MinSlope : 0;
    }

    // A balance needs a starting height; the natural mean supplies it, and the shift found is
    // added to it below.
    if (request.Balance && IsBlankText(design.Plane.H0)) {
        if (!solution.AverageH0)
            throw std::invalid_argument("没有自然标高，无法计算挖填平衡");
        design.Plane.H0 = FormatGeneral(*solution.AverageH0);
    }
    // One snapshot serves both the balance search and the plain totals.
    const TEarthworkSnapshot site(grid, design.Plane);
    if (request.Balance) {
        solution.Balance = BalanceShift(site, design.Swell);
        if (!solution.Balance)
            throw std::invalid_argument(site.FollowsPlane()
                                            ? "在 ±1000 米的升降范围内找不到挖填平衡的设计面"
                                            : "没有按设计面计算的角点，升降设计面不能使挖填平衡");
        // The height text is parsed and the shift added: H0 "12.5" with a shift of -0.3 becomes
        // 12.2.
        const double h0 = *ParseFloatText(design.Plane.H0);
        design.Plane.H0 = FormatGeneral(h0 + solution.Balance->Shift);
        solution.Totals = solution.Balance->Totals;
    } else {
        // Without a balance, the totals are those of the plane as given, at shift 0.
        solution.Totals = site.At(0);
    }
    solution.Swell = SwellTotals(solution.Totals, design.Swell);
    return solution;
}
