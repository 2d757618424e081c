/*
 * Implements the square object over its engine record: each accessor turns a corner or property
 * into a field position through the shared TSquareFields and reads or writes the record when
 * called. Calculate runs three steps in order. ComputeOwn gets the heights as design minus natural
 * elevation and runs ComputeSquareVolumes, retrying a saddle with triangular prisms when the
 * project asks for it. ApplyCover then replaces the volumes of a square that is not wholly inside
 * the site, and WriteResults stores the outcome. DesignH and ComputeOwn use the same fallback
 * order: the corner's own design, then the square's H0, then the project's design plane at
 * CornerPlace.
 */
#include "SquareBase.h"

#include <cstdint>
#include <limits>

#include "BlankText.h"
#include "ClippedText.h"
#include "CornerSurface.h"
#include "DecimalText.h"
#include "SingleSquare.h"

namespace {

TSquareField NaturalField(int corner)
{
    // The corner's enum value is used as an offset, so cnC (2) gives the field two after
    // sfNaturalHA; the four corner fields of each kind must stay consecutive in A … D order.
    // DesignField and ConstructField work the same way.
    return static_cast<TSquareField>(sfNaturalHA + corner);
}

TSquareField DesignField(int corner)
{
    return static_cast<TSquareField>(sfDesignHA + corner);
}

TSquareField ConstructField(int corner)
{
    return static_cast<TSquareField>(sfConstructHA + corner);
}

TSquareField CornerField(TCorner corner, bool isNatural)
{
    return isNatural ? NaturalField(corner) : DesignField(corner);
}

}  // namespace

char CornerLetter(TCorner corner)
{
    // cnA … cnD are 0 … 3, so cnC gives 'C'.
    return static_cast<char>('A' + corner);
}

const std::string& NaturalFieldName(TCorner corner)
{
    return SquareFieldName(NaturalField(corner));
}

const std::string& DesignFieldName(TCorner corner)
{
    return SquareFieldName(DesignField(corner));
}

const std::string& ConstructFieldName(TCorner corner)
{
    return SquareFieldName(ConstructField(corner));
}

const std::string& CornerFieldName(TCorner corner, bool isNatural)
{
    return SquareFieldName(CornerField(corner, isNatural));
}

TSquareBase::TSquareBase(TKDMPtr<IKDMRecord> record, TSingleSquare* parent,
                         std::shared_ptr<const TSquareFields> fields)
    : Record(std::move(record)), Fields(std::move(fields)), Parent(parent)
{
    // Given positions are shared with other squares of the table; otherwise this object looks them
    // up once in its own record's table.
    if (!Fields)
        Fields = std::make_shared<const TSquareFields>(*Record->Table());
    // Name, Row and Col are read once here and kept, so later writes to these fields are not seen
    // through Name(), Row() or Col().
    OwnName = Field(sfName)->AsString();
    // The whole stored value is checked: cut to 32 bits, 2^32 + 1 would pass as 1.
    auto place = [&](TSquareField field) {
        std::int64_t value = Field(field)->AsInteger();
        // A row of 0, a negative row and one above 2^31 - 1 are all rejected, and construction
        // fails with kdmeFile.
        if (value < 1 || value > std::numeric_limits<std::int32_t>::max()) {
            throw EKDMEngine(RecordLabel() + " 的 " + SquareFieldName(field) + " 为 " +
                                 std::to_string(value) + "，超出范围",
                             kdmeFile);
        }
        return static_cast<std::int32_t>(value);
    };
    OwnRow = place(sfRow);
    OwnCol = place(sfCol);
}

std::string TSquareBase::RecordLabel() const
{
    return (Parent ? "子方格 " : "方格 ") + OwnName;
}

TSquareBase::~TSquareBase() = default;

TKDMPtr<IKDMField> TSquareBase::Field(TSquareField field) const
{
    return Fields->Of(*Record, field);
}

TKDMPtr<IKDMRecord> TSquareBase::ProjectRecord() const
{
    return Fields->ProjectRecord();
}

std::string TSquareBase::NaturalH(TCorner corner) const
{
    return Field(NaturalField(corner))->AsString();
}

void TSquareBase::StoreCorner(TCorner corner, bool isNatural, const std::string& text)
{
    Field(CornerField(corner, isNatural))->SetAsString(text);
}

void TSquareBase::SetNaturalH(TCorner corner, const std::string& text)
{
    StoreCorner(corner, true, text);
}

std::string TSquareBase::StoredDesignH(TCorner corner) const
{
    return Field(DesignField(corner))->AsString();
}

std::string TSquareBase::DesignH(TCorner corner) const
{
    std::string own = StoredDesignH(corner);
    // Example: with a blank own value and the square's H0 of "12.5", every corner reports "12.5";
    // with both blank, each corner gets the plane's value at its own place.
    if (!IsBlankText(own))
        return own;
    std::string squareH0 = OwnH0();
    if (!IsBlankText(squareH0))
        return squareH0;
    return ReadDesignPlane(*ProjectRecord()).At(CornerPlace(corner));
}

TSitePoint TSquareBase::CornerPlace(TCorner corner) const
{
    // The same operations as the engine's formula of the construction heights.
    const double side = SideLength();
    // Example: corner C of the square at row 2, column 3 with side 20 gives right = 1 and down =
    // 1, so the point is (60, 40); x grows with columns and y with rows.
    const double right = corner == cnB || corner == cnC ? 1 : 0;
    const double down = corner == cnC || corner == cnD ? 1 : 0;
    return {(OwnCol - 1 + right) * side, (OwnRow - 1 + down) * side};
}

void TSquareBase::SetDesignH(TCorner corner, const std::string& text)
{
    StoreCorner(corner, false, text);
}

std::string TSquareBase::H0() const
{
    std::string own = Field(sfH0)->AsString();
    if (!IsBlankText(own))
        return own;
    // The project's H0 is found by name because Fields holds positions for the square's own table,
    // not the Project table.
    return ProjectRecord()->FieldByName(SquareFieldName(sfH0))->AsString();
}

std::string TSquareBase::OwnH0() const
{
    return Field(sfH0)->AsString();
}

void TSquareBase::SetH0(const std::string& text)
{
    Field(sfH0)->SetAsString(text);
}

bool TSquareBase::IsInterpolated(TCorner corner, bool isNatural) const
{
    auto marks = Record->FindField(InterpolatedField);
    // A record without the marks field counts every corner as typed by hand.
    return marks && (marks->AsInteger() & InterpolatedBit(corner, isNatural)) != 0;
}

std::string TSquareBase::ConstructH(TCorner corner) const
{
    return Field(ConstructField(corner))->AsString();
}

std::int32_t TSquareBase::CalcMode() const
{
    return static_cast<std::int32_t>(Field(sfCalcMode)->AsInteger());
}

void TSquareBase::SetCalcMode(std::int32_t mode)
{
    Field(sfCalcMode)->SetAsInteger(mode);
}

bool TSquareBase::CanCalc() const
{
    return Field(sfCanCalc)->AsBoolean();
}

bool TSquareBase::NeedCalc() const
{
    return Field(sfNeedCalc)->AsBoolean();
}

void TSquareBase::SetNeedCalc(bool value)
{
    Field(sfNeedCalc)->SetAsBoolean(value);
}

bool TSquareBase::OnlyCalcByUser() const
{
    return Field(sfOnlyCalcByUser)->AsBoolean();
}

void TSquareBase::SetOnlyCalcByUser(bool value)
{
    Field(sfOnlyCalcByUser)->SetAsBoolean(value);
}

std::int32_t TSquareBase::SoilComposition() const
{
    return static_cast<std::int32_t>(Field(sfSoilComposition)->AsInteger());
}

void TSquareBase::SetSoilComposition(std::int32_t value)
{
    Field(sfSoilComposition)->SetAsInteger(value);
}

double TSquareBase::SideLength() const
{
    return Field(sfSideLength)->AsFloat();
}

double TSquareBase::ExcavationVolume() const
{
    return Field(sfExcavationVolume)->AsFloat();
}

double TSquareBase::FillingVolume() const
{
    return Field(sfFillingVolume)->AsFloat();
}

double TSquareBase::ExtraExcavationVolume() const
{
    return Field(sfExtraExcavationVolume)->AsFloat();
}

void TSquareBase::SetExtraExcavationVolume(double value)
{
    Field(sfExtraExcavationVolume)->SetAsFloat(value);
}

double TSquareBase::ExtraFillingVolume() const
{
    return Field(sfExtraFillingVolume)->AsFloat();
}

void TSquareBase::SetExtraFillingVolume(double value)
{
    Field(sfExtraFillingVolume)->SetAsFloat(value);
}

double TSquareBase::ZeroPointAB() const
{
    return Field(sfZeroPointAB)->AsFloat();
}

double TSquareBase::ZeroPointAD() const
{
    return Field(sfZeroPointAD)->AsFloat();
}

double TSquareBase::ZeroPointCB() const
{
    return Field(sfZeroPointCB)->AsFloat();
}

double TSquareBase::ZeroPointCD() const
{
    return Field(sfZeroPointCD)->AsFloat();
}

void TSquareBase::SetCorner(char corner, const std::string& text, bool isNatural)
{
    // Each corner names a grid node: A at (Row, Col), B one column to the right, C one to the
    // right and one down, D one down. Example: corner C of square (2, 3) is node (3, 4).
    switch (corner) {
        case 'A':
            SetNodeValue(Row(), Col(), isNatural, text);
            break;
        case 'B':
            SetNodeValue(Row(), Col() + 1, isNatural, text);
            break;
        case 'C':
            SetNodeValue(Row() + 1, Col() + 1, isNatural, text);
            break;
        case 'D':
            SetNodeValue(Row() + 1, Col(), isNatural, text);
            break;
        default:
            break;
    }
}

bool TSquareBase::ComputeOwn(TSquareCalcRec& rec)
{
    std::string natural[4];
    for (int corner = cnA; corner <= cnD; ++corner) {
        natural[corner] = Field(NaturalField(corner))->AsString();
        // Any corner without natural text ends the computation before anything is written.
        if (natural[corner].empty())
            return false;
    }
    // The heights are worked out here by the rule the engine's ConstructHA … ConstructHD
    // follow (the design that applies minus the natural elevation, exactly in decimal),
    // which spares evaluating four formulas per square on every recomputation.
    std::string design[4];
    bool fallback = false;
    for (int corner = cnA; corner <= cnD; ++corner) {
        design[corner] = Field(DesignField(corner))->AsString();
        // The fallback values are needed as soon as one corner lacks its own design elevation.
        fallback = fallback || IsBlankText(design[corner]);
    }
    // Without the corner's own: the square's H0, else the project's surface there.
    std::string squareH0;
    TDesignPlane plane;
    // H0 and the plane are read at most once per computation and only when needed; the plane only
    // when H0 is blank too.
    if (fallback) {
        squareH0 = Field(sfH0)->AsString();
        if (IsBlankText(squareH0))
            plane = ReadDesignPlane(*ProjectRecord());
    }
    double heights[4];
    for (int corner = cnA; corner <= cnD; ++corner) {
        if (IsBlankText(design[corner]))
            design[corner] = IsBlankText(squareH0)
                                 ? plane.At(CornerPlace(static_cast<TCorner>(corner)))
                                 : squareH0;
        const std::string& applies = design[corner];
        // No design elevation anywhere is the normal state while a survey is typed in:
        // the square waits for one, without an error.
        if (IsBlankText(applies) || IsBlankText(natural[corner]))
            return false;
        // An empty result means the difference could not be formed; the branches below tell a
        // non-numeric design, a non-numeric natural value, and an overflow apart.
        auto value = DecimalDifference(applies, natural[corner]);
        if (!value) {
            // The failed computation leaves the square marked computable and its results
            // as they were.
            Field(sfCanCalc)->SetAsBoolean(true);
            auto c = static_cast<TCorner>(corner);
            const std::string& designField =
                IsBlankText(StoredDesignH(c)) ? SquareFieldName(sfH0) : DesignFieldName(c);
            std::string why;
            if (!IsDecimalText(applies))
                why = designField + " \"" + ClippedText(applies) + "\" 不是有效的数字";
            else if (!IsDecimalText(natural[corner]))
                why = NaturalFieldName(c) + " \"" + ClippedText(natural[corner]) +
                      "\" 不是有效的数字";
            else
                why = designField + " \"" + ClippedText(applies) + "\" 与 " + NaturalFieldName(c) +
                      " \"" + ClippedText(natural[corner]) + "\" 之差超出数值范围";
            throw EKDMException(
                RecordLabel() + " 的 " + ConstructFieldName(c) + " 无法计算：" + why, kdmeConvert);
        }
        heights[corner] = *value;
    }
    rec.HA = heights[cnA];
    rec.HB = heights[cnB];
    rec.HC = heights[cnC];
    rec.HD = heights[cnD];
    // The parts and NoSolution are reset before each run so that nothing from an earlier use of
    // rec carries over.
    rec.CalcMode = CalcMode();
    rec.SideLength = SideLength();
    rec.NoSolution = false;
    rec.ExcavationPart = 0;
    rec.FillingPart = 0;
    ComputeSquareVolumes(rec);
    // Only the rec's mode changes for the retry; the square's stored CalcMode stays 0.
    if (rec.NoSolution && rec.CalcMode == 0) {
        // A saddle: the project may ask for triangular prisms instead of a 0.
        auto saddle = ProjectRecord()->FindField("SaddleByPrisms");
        if (saddle && saddle->AsBoolean()) {
            rec.CalcMode = 1;
            rec.NoSolution = false;
            rec.ExcavationPart = 0;
            rec.FillingPart = 0;
            ComputeSquareVolumes(rec);
        }
    }
    // The zero points come from whichever pass ran last, so a saddle retried with prisms stores
    // the prism results.
    Field(sfZeroPointAB)->SetAsFloat(rec.ZeroPointAB);
    Field(sfZeroPointCB)->SetAsFloat(rec.ZeroPointCB);
    Field(sfZeroPointCD)->SetAsFloat(rec.ZeroPointCD);
    Field(sfZeroPointAD)->SetAsFloat(rec.ZeroPointAD);
    return true;
}

void TSquareBase::WriteResults(bool canCalc, double excavation, double filling)
{
    Field(sfCanCalc)->SetAsBoolean(canCalc);
    Field(sfExcavationVolume)->SetAsFloat(excavation);
    Field(sfFillingVolume)->SetAsFloat(filling);
}

const ISquareCover* TSquareBase::Cover() const
{
    // A top-level square has no parent and gets none here; a child square asks its parent for the
    // grid's cover.
    return Parent ? Parent->Cover() : nullptr;
}

TSquareSpot TSquareBase::Spot() const
{
    return {OwnRow, OwnCol, 0, 0, 0};
}

void TSquareBase::ApplyCover(bool computed, TSquareCalcRec& rec, bool& canCalc)
{
    const ISquareCover* cover = Cover();
    auto kindField = Field(sfBoundaryCover);
    if (!cover) {
        // Back to whole squares once a boundary is removed; nothing to write otherwise.
        if (kindField->AsInteger() != 0) {
            kindField->SetAsInteger(0);
            Field(sfClippedArea)->SetAsFloat(0);
        }
        return;
    }
    const TSquareSpot spot = Spot();
    const TCoverKind kind = cover->KindOf(spot);
    const double side = SideLength();
    // Codes 0 whole, 1 partial, 2 for every other kind. Example: a partial square with an inside
    // share of 0.25 and side 20 gets a clipped area of 0.25 × 20 × 20 = 100.
    const int code = kind == TCoverKind::Whole ? 0 : kind == TCoverKind::Partial ? 1 : 2;
    const double area = kind == TCoverKind::Partial ? cover->InsideShare(spot) * side * side : 0.0;
    // The kind and area are written only when they differ, so an unchanged square leaves its
    // record as it was.
    if (kindField->AsInteger() != code)
        kindField->SetAsInteger(code);
    auto areaField = Field(sfClippedArea);
    if (areaField->AsFloat() != area)
        areaField->SetAsFloat(area);
    if (kind == TCoverKind::Whole)
        return;
    // Outside the site nothing is counted, and a missing elevation there is no fault.
    rec.ExcavationPart = 0;
    rec.FillingPart = 0;
    // A square outside the site counts as computed with zero volumes, even when its elevations are
    // missing.
    canCalc = true;
    if (kind == TCoverKind::Partial) {
        // A partly covered square needs the heights to clip its volumes, so without them it cannot
        // be computed.
        if (!computed) {
            canCalc = false;
            return;
        }
        rec.NoSolution = false;
        cover->PartialVolumes(spot, rec);
    }
}

void TSquareBase::Calculate()
{
    TSquareCalcRec rec;
    const bool computed = ComputeOwn(rec);
    // A saddle left without a solution counts as not computable unless the cover overrides it
    // below.
    bool canCalc = computed && !rec.NoSolution;
    ApplyCover(computed, rec, canCalc);
    double excavation = 0, filling = 0;
    // With OnlyCalcByUser the own volumes are stored as 0, while CanCalc still records whether
    // they could be computed.
    if (canCalc && !OnlyCalcByUser()) {
        excavation = rec.ExcavationPart;
        filling = rec.FillingPart;
    }
    WriteResults(canCalc, excavation, filling);
}

std::string TSquareBase::UncomputedReason() const
{
    std::string missing;
    // Missing letters are gathered in order; with A and C missing the text reads "AC".
    for (TCorner corner : {cnA, cnB, cnC, cnD}) {
        if (IsBlankText(NaturalH(corner)))
            missing += CornerLetter(corner);
    }
    if (!missing.empty())
        return "角点 " + missing + " 缺少自然标高";
    // Only reached when every natural elevation exists, so missing is still empty here; the check
    // uses the fallback of DesignH, not just the stored values.
    for (TCorner corner : {cnA, cnB, cnC, cnD}) {
        if (IsBlankText(DesignH(corner)))
            missing += CornerLetter(corner);
    }
    if (!missing.empty())
        return "角点 " + missing + " 缺少设计标高";
    // With every elevation present, a square in mode 0 that cannot be computed is taken to be the
    // saddle case.
    if (CalcMode() == 0)
        return "四个角点挖填相间，四角棱柱法无解，可改用三棱柱法";
    return "无法计算";
}

std::optional<double> TSquareBase::AverageNatural() const
{
    double sum = 0;
    for (int corner = cnA; corner <= cnD; ++corner) {
        auto field = Field(NaturalField(corner));
        if (IsBlankText(field->AsString()))
            return std::nullopt;
        // The text is checked for blank first because a blank field read as a number would pass
        // for a height.
        sum += field->AsFloat();
    }
    return sum / 4;
}

void TSquareBase::AddToNaturalMean(TNaturalMean& mean, double weight) const
{
    // A square not counted adds nothing, not even to LeftOut.
    if (!NeedCalc())
        return;
    // A missing corner is not a height of 0: the square stays out of the mean.
    if (auto average = AverageNatural()) {
        // Example: an average of 10.5 at weight 0.25 adds 2.625 to Sum and 0.25 to Weight.
        mean.Sum.Add(*average * weight);
        mean.Weight += weight;
    } else {
        ++mean.LeftOut;
    }
}
