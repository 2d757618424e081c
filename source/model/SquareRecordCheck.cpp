/*
 * Checks a loaded project record and a square or child square record field by field. At the first
 * value out of range it raises EKDMEngine of kind kdmeFile through Refuse, naming the record
 * label, the field and the reason. Elevations must pass IsFloatInputText, whole numbers must fall
 * in a range, and floating values must be null or finite.
 */
#include "SquareRecordCheck.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "ClippedText.h"
#include "FloatInputText.h"

namespace {

[[noreturn]] void Refuse(const std::string& label, const std::string& field, const std::string& why)
{
    throw EKDMEngine(label + " 的 " + field + why, kdmeFile);
}

// Blank, or what a signed decimal field lets through.
void CheckElevation(IKDMField& field, const std::string& label, const std::string& name)
{
    std::string text = field.AsString();
    if (!IsFloatInputText(text))
        Refuse(label, name, " \"" + ClippedText(text) + "\" 不是有效的标高");
}

void CheckWhole(IKDMField& field, const std::string& label, const std::string& name,
                std::int64_t low, std::int64_t high, const std::string& allowed)
{
    // Read as 64-bit so that a stored value beyond int32 is compared rather than narrowed;
    // CalcMode 3, for example, is refused against the range 0 to 2.
    std::int64_t value = field.AsInteger();
    if (value < low || value > high)
        Refuse(label, name, " 为 " + std::to_string(value) + "，应为 " + allowed);
}

void CheckFinite(IKDMField& field, const std::string& label, const std::string& name)
{
    // A null value passes; only a present NaN or infinity is refused.
    if (!field.IsNull() && !std::isfinite(field.AsFloat()))
        Refuse(label, name, " 不是有效的数字");
}

}  // namespace

void CheckProjectRecord(IKDMRecord& project)
{
    const std::string label = "工程记录";
    auto field = [&](const char* name) { return project.FieldByName(name); };
    // Bounding SideLength to the int32 range keeps the grid's int32 reading of it exact.
    CheckWhole(*field("SideLength"), label, "SideLength", 1,
               std::numeric_limits<std::int32_t>::max(), "正整数");
    CheckElevation(*field("H0"), label, "H0");
    for (const char* name : {"ExtraExcavationVolume", "ExtraFillingVolume", "PersentOfMud",
                             "PersentOfEarth", "PersentOfFlabbyStone", "PersentOfNormalStone"})
        CheckFinite(*field(name), label, name);
}

void CheckSquareRecord(IKDMRecord& record, const TSquareFields& fields, const std::string& label)
{
    auto check = [&](TSquareField f, auto rule) {
        rule(*fields.Of(record, f), SquareFieldName(f));
    };
    // Relies on the enum listing the four natural heights and then the four design heights
    // consecutively; the construction heights are not checked.
    for (int f = sfNaturalHA; f <= sfDesignHD; ++f) {
        check(static_cast<TSquareField>(f), [&](IKDMField& field, const std::string& name) {
            CheckElevation(field, label, name);
        });
    }
    check(sfH0,
          [&](IKDMField& field, const std::string& name) { CheckElevation(field, label, name); });
    check(sfCalcMode, [&](IKDMField& field, const std::string& name) {
        CheckWhole(field, label, name, 0, 2, "0、1 或 2");
    });
    check(sfSoilComposition, [&](IKDMField& field, const std::string& name) {
        CheckWhole(field, label, name, 0, 3, "0 到 3");
    });
    for (TSquareField f : {sfExtraExcavationVolume, sfExtraFillingVolume}) {
        check(f,
              [&](IKDMField& field, const std::string& name) { CheckFinite(field, label, name); });
    }
}
