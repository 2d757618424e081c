#include "SquareBase.h"

#include "BlankText.h"
#include "DecimalText.h"

namespace {

const std::string NaturalNames[4] = {"NaturalHA", "NaturalHB", "NaturalHC", "NaturalHD"};
const std::string DesignNames[4] = {"DesignHA", "DesignHB", "DesignHC", "DesignHD"};
const std::string ConstructNames[4] = {"ConstructHA", "ConstructHB", "ConstructHC", "ConstructHD"};
const std::string NameField = "Name";
const std::string RowField = "Row";
const std::string ColField = "Col";
const std::string H0Field = "H0";
const std::string CalcModeField = "CalcMode";
const std::string CanCalcField = "CanCalc";
const std::string NeedCalcField = "NeedCalc";
const std::string OnlyCalcByUserField = "OnlyCalcByUser";
const std::string SoilCompositionField = "SoilComposition";
const std::string SideLengthField = "SideLength";
const std::string ExcavationField = "ExcavationVolume";
const std::string FillingField = "FillingVolume";
const std::string ExtraExcavationField = "ExtraExcavationVolume";
const std::string ExtraFillingField = "ExtraFillingVolume";
const std::string ZeroPointABField = "ZeroPointAB";
const std::string ZeroPointADField = "ZeroPointAD";
const std::string ZeroPointCBField = "ZeroPointCB";
const std::string ZeroPointCDField = "ZeroPointCD";

}  // namespace

char CornerLetter(TCorner corner)
{
    return static_cast<char>('A' + corner);
}

const std::string& NaturalFieldName(TCorner corner)
{
    return NaturalNames[corner];
}

const std::string& DesignFieldName(TCorner corner)
{
    return DesignNames[corner];
}

const std::string& ConstructFieldName(TCorner corner)
{
    return ConstructNames[corner];
}

const std::string& CornerFieldName(TCorner corner, bool isNatural)
{
    return isNatural ? NaturalNames[corner] : DesignNames[corner];
}

TSquareBase::TSquareBase(TKDMPtr<IKDMRecord> record, TSingleSquare* parent)
    : Record(std::move(record)), Parent(parent)
{
    Project = Record->Table()->Database()->TableByName("Project");
    OwnName = Record->FieldByName(NameField)->AsString();
    OwnRow = static_cast<std::int32_t>(Record->FieldByName(RowField)->AsInteger());
    OwnCol = static_cast<std::int32_t>(Record->FieldByName(ColField)->AsInteger());
}

TSquareBase::~TSquareBase() = default;

TKDMPtr<IKDMField> TSquareBase::Field(const std::string& name) const
{
    return Record->FieldByName(name);
}

TKDMPtr<IKDMRecord> TSquareBase::ProjectRecord() const
{
    return Project->RecordAt(0);
}

std::string TSquareBase::NaturalH(TCorner corner) const
{
    return Field(NaturalNames[corner])->AsString();
}

void TSquareBase::StoreCorner(TCorner corner, bool isNatural, const std::string& text)
{
    Field(CornerFieldName(corner, isNatural))->SetAsString(text);
}

void TSquareBase::SetNaturalH(TCorner corner, const std::string& text)
{
    StoreCorner(corner, true, text);
}

std::string TSquareBase::StoredDesignH(TCorner corner) const
{
    return Field(DesignNames[corner])->AsString();
}

std::string TSquareBase::DesignH(TCorner corner) const
{
    std::string own = StoredDesignH(corner);
    if (!IsBlankText(own))
        return own;
    return H0();
}

void TSquareBase::SetDesignH(TCorner corner, const std::string& text)
{
    StoreCorner(corner, false, text);
}

std::string TSquareBase::H0() const
{
    std::string own = Field(H0Field)->AsString();
    if (!IsBlankText(own))
        return own;
    return ProjectRecord()->FieldByName(H0Field)->AsString();
}

void TSquareBase::SetH0(const std::string& text)
{
    Field(H0Field)->SetAsString(text);
}

std::string TSquareBase::ConstructH(TCorner corner) const
{
    return Field(ConstructNames[corner])->AsString();
}

std::int32_t TSquareBase::CalcMode() const
{
    return static_cast<std::int32_t>(Field(CalcModeField)->AsInteger());
}

void TSquareBase::SetCalcMode(std::int32_t mode)
{
    Field(CalcModeField)->SetAsInteger(mode);
}

bool TSquareBase::CanCalc() const
{
    return Field(CanCalcField)->AsBoolean();
}

bool TSquareBase::NeedCalc() const
{
    return Field(NeedCalcField)->AsBoolean();
}

void TSquareBase::SetNeedCalc(bool value)
{
    Field(NeedCalcField)->SetAsBoolean(value);
}

bool TSquareBase::OnlyCalcByUser() const
{
    return Field(OnlyCalcByUserField)->AsBoolean();
}

void TSquareBase::SetOnlyCalcByUser(bool value)
{
    Field(OnlyCalcByUserField)->SetAsBoolean(value);
}

std::int32_t TSquareBase::SoilComposition() const
{
    return static_cast<std::int32_t>(Field(SoilCompositionField)->AsInteger());
}

void TSquareBase::SetSoilComposition(std::int32_t value)
{
    Field(SoilCompositionField)->SetAsInteger(value);
}

double TSquareBase::SideLength() const
{
    return Field(SideLengthField)->AsFloat();
}

double TSquareBase::ExcavationVolume() const
{
    return Field(ExcavationField)->AsFloat();
}

double TSquareBase::FillingVolume() const
{
    return Field(FillingField)->AsFloat();
}

double TSquareBase::ExtraExcavationVolume() const
{
    return Field(ExtraExcavationField)->AsFloat();
}

void TSquareBase::SetExtraExcavationVolume(double value)
{
    Field(ExtraExcavationField)->SetAsFloat(value);
}

double TSquareBase::ExtraFillingVolume() const
{
    return Field(ExtraFillingField)->AsFloat();
}

void TSquareBase::SetExtraFillingVolume(double value)
{
    Field(ExtraFillingField)->SetAsFloat(value);
}

double TSquareBase::ZeroPointAB() const
{
    return Field(ZeroPointABField)->AsFloat();
}

double TSquareBase::ZeroPointAD() const
{
    return Field(ZeroPointADField)->AsFloat();
}

double TSquareBase::ZeroPointCB() const
{
    return Field(ZeroPointCBField)->AsFloat();
}

double TSquareBase::ZeroPointCD() const
{
    return Field(ZeroPointCDField)->AsFloat();
}

void TSquareBase::SetCorner(char corner, const std::string& text, bool isNatural)
{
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
        natural[corner] = Field(NaturalNames[corner])->AsString();
        if (natural[corner].empty())
            return false;
    }
    // The heights are worked out here by the rule the engine's ConstructHA … ConstructHD
    // follow (the design that applies minus the natural elevation, exactly in decimal),
    // which spares evaluating four formulas per square on every recomputation.
    std::string design[4];
    bool fallback = false;
    for (int corner = cnA; corner <= cnD; ++corner) {
        design[corner] = Field(DesignNames[corner])->AsString();
        fallback = fallback || IsBlankText(design[corner]);
    }
    const std::string h0 = fallback ? H0() : std::string();
    double heights[4];
    for (int corner = cnA; corner <= cnD; ++corner) {
        const std::string& applies = IsBlankText(design[corner]) ? h0 : design[corner];
        // No design elevation anywhere is the normal state while a survey is typed in:
        // the square waits for one, without an error.
        if (IsBlankText(applies) || IsBlankText(natural[corner]))
            return false;
        auto value = DecimalDifference(applies, natural[corner]);
        if (!value) {
            // The failed computation leaves the square marked computable and its results
            // as they were.
            Field(CanCalcField)->SetAsBoolean(true);
            const std::string& bad = IsDecimalText(applies) ? natural[corner] : applies;
            throw EKDMException(
                "字段 " + ConstructNames[corner] + " 无法计算：\"" + bad + "\" 不是有效的数字",
                kdmeConvert);
        }
        heights[corner] = *value;
    }
    rec.HA = heights[cnA];
    rec.HB = heights[cnB];
    rec.HC = heights[cnC];
    rec.HD = heights[cnD];
    rec.CalcMode = CalcMode();
    rec.SideLength = SideLength();
    rec.NoSolution = false;
    rec.ExcavationPart = 0;
    rec.FillingPart = 0;
    ComputeSquareVolumes(rec);
    Field(ZeroPointABField)->SetAsFloat(rec.ZeroPointAB);
    Field(ZeroPointCBField)->SetAsFloat(rec.ZeroPointCB);
    Field(ZeroPointCDField)->SetAsFloat(rec.ZeroPointCD);
    Field(ZeroPointADField)->SetAsFloat(rec.ZeroPointAD);
    return true;
}

void TSquareBase::WriteResults(bool canCalc, double excavation, double filling)
{
    Field(CanCalcField)->SetAsBoolean(canCalc);
    Field(ExcavationField)->SetAsFloat(excavation);
    Field(FillingField)->SetAsFloat(filling);
}

void TSquareBase::Calculate()
{
    TSquareCalcRec rec;
    bool canCalc = ComputeOwn(rec) && !rec.NoSolution;
    double excavation = 0, filling = 0;
    if (canCalc && !OnlyCalcByUser()) {
        excavation = rec.ExcavationPart;
        filling = rec.FillingPart;
    }
    WriteResults(canCalc, excavation, filling);
}

double TSquareBase::AverageNatural() const
{
    double sum = 0;
    for (const auto& name : NaturalNames) {
        std::string text = Field(name)->AsString();
        if (IsBlankText(text))
            continue;
        auto value = ParseFloatText(text);
        if (!value) {
            throw EKDMException("字段 " + name + " 的值 \"" + text + "\" 不是有效的数字",
                                kdmeConvert);
        }
        sum += *value;
    }
    return sum / 4;
}
