/*
 * Converts values into cells for a field's declared type, and cells back into text, numbers, flags
 * and expression values. Writing checks the input against the type. Blank text becomes a null cell
 * for every type but text. Input that does not fit throws EKDMException with kdmeConvert and a
 * message naming the field and the value. Reading is more lenient: null and blank text read as 0,
 * false or an empty string, and floats or float texts read as integers are rounded to the nearest
 * whole number.
 */
#include "KDMConvert.h"

#include <cmath>
#include <optional>
#include <string>

#include "BlankText.h"
#include "DecimalText.h"
#include "KDMTableSchema.h"

namespace {

// Builds the message from the field name, the offending text and the word for the expected kind,
// and always throws, so callers need no return value after it.
[[noreturn]] void NotA(const TKDMFieldInfo& field, std::string_view text, const char* what)
{
    throw EKDMException(
        "字段 " + field.Name + " 的值 \"" + std::string(text) + "\" 不是有效的" + what,
        kdmeConvert);
}

// "True"/"False" in any case, or a number (non-zero is true); none otherwise.
int FlagOf(std::string_view text)
{
    // Surrounding blanks are trimmed, so " true " counts. A number text decides by zero: "0.0" is
    // false and "-2" is true. The result -1 means the text is neither a flag nor a number.
    text = TrimBlanks(text);
    if (KDMSameName(text, "true"))
        return 1;
    if (KDMSameName(text, "false"))
        return 0;
    if (auto n = ParseFloatText(text))
        return *n != 0 ? 1 : 0;
    return -1;
}

// Whole numbers are kept in the int64 range; a float converts when it is whole.
bool WholeNumber(double v, std::int64_t& out)
{
    // The bounds are -2^63 and 2^63. The lower one is itself an int64 and the upper one is one
    // past the largest, so the cast below never overflows. NaN, infinities and fractions such as
    // 2.5 return false.
    if (!std::isfinite(v) || v != std::trunc(v) || v < -9.2233720368547758e18 ||
        v >= 9.2233720368547758e18)
        return false;
    out = static_cast<std::int64_t>(v);
    return true;
}

// A whole number written as text. A float text counts when it is whole, or, when
// reading, rounded to the nearest whole number.
std::optional<std::int64_t> IntegerOf(std::string_view text, bool round)
{
    // The integer parse comes first, so texts beyond double precision, such as 9007199254740993,
    // keep their exact value instead of passing through a double.
    if (auto v = ParseIntegerText(text))
        return v;
    std::int64_t whole;
    auto v = ParseFloatText(text);
    // When writing, "3.0" gives 3 but "2.5" fails. When reading, nearbyint rounds first, which in
    // the default rounding mode turns "2.5" into 2 and "3.5" into 4.
    if (!v || !WholeNumber(round ? std::nearbyint(*v) : *v, whole))
        return std::nullopt;
    return whole;
}

}  // namespace

TKDMCell KDMCellFromText(const TKDMFieldInfo& field, std::string_view text)
{
    switch (field.DataType) {
        case dtString:
            // A text field keeps the input unchanged, blank text included, so this is the one type
            // where blank does not become null.
            return TKDMCell::Text(text);
        case dtFloat: {
            if (IsBlankText(text))
                return {};
            auto v = ParseFloatText(text);
            if (!v)
                NotA(field, text, "数字");
            return TKDMCell::Float(*v);
        }
        case dtInteger: {
            if (IsBlankText(text))
                return {};
            auto v = IntegerOf(text, false);
            if (!v)
                NotA(field, text, "整数");
            return TKDMCell::Integer(*v);
        }
        case dtBoolean: {
            if (IsBlankText(text))
                return {};
            int flag = FlagOf(text);
            if (flag < 0)
                NotA(field, text, "逻辑值");
            return TKDMCell::Boolean(flag == 1);
        }
    }
    return {};
}

TKDMCell KDMCellFromFloat(const TKDMFieldInfo& field, double value)
{
    switch (field.DataType) {
        case dtString:
            return TKDMCell::Text(FormatGeneral(value));
        case dtFloat:
            return TKDMCell::Float(value);
        case dtInteger: {
            std::int64_t whole;
            // Unlike text written to an integer field, a number is rounded rather than rejected,
            // so 2.7 stores 3. NaN, infinities and values outside the int64 range throw, with the
            // value formatted into the message.
            if (!WholeNumber(std::nearbyint(value), whole))
                NotA(field, FormatGeneral(value), "整数");
            return TKDMCell::Integer(whole);
        }
        case dtBoolean:
            return TKDMCell::Boolean(value != 0);
    }
    return {};
}

TKDMCell KDMCellFromInteger(const TKDMFieldInfo& field, std::int64_t value)
{
    switch (field.DataType) {
        case dtString:
            return TKDMCell::Text(std::to_string(value));
        case dtFloat:
            return TKDMCell::Float(static_cast<double>(value));
        case dtInteger:
            return TKDMCell::Integer(value);
        case dtBoolean:
            return TKDMCell::Boolean(value != 0);
    }
    return {};
}

TKDMCell KDMCellFromBoolean(const TKDMFieldInfo& field, bool value)
{
    switch (field.DataType) {
        case dtString:
            // These spellings read back as true and false through FlagOf, so a flag survives a
            // round trip through a text field.
            return TKDMCell::Text(value ? "True" : "False");
        case dtFloat:
            return TKDMCell::Float(value ? 1 : 0);
        case dtInteger:
            return TKDMCell::Integer(value ? 1 : 0);
        case dtBoolean:
            return TKDMCell::Boolean(value);
    }
    return {};
}

TKDMCell KDMCellFromValue(const TKDMFieldInfo& field, const TExprValue& value)
{
    switch (value.Kind) {
        case TExprValue::evNull:
            return {};
        case TExprValue::evNumber:
            return KDMCellFromFloat(field, value.Number);
        case TExprValue::evText:
            return KDMCellFromText(field, value.Text);
        case TExprValue::evBoolean:
            return KDMCellFromBoolean(field, value.Flag);
        case TExprValue::evError:
            // An error value is never stored; its text becomes the exception message after the
            // field name.
            throw EKDMException(field.Name + ": " + value.Text, kdmeConvert);
    }
    return {};
}

std::string KDMCellToString(const TKDMCell& cell)
{
    switch (cell.Kind()) {
        case TKDMCell::ckNull:
            // Null reads as the empty string, the same as an empty text cell, so callers cannot
            // tell the two apart here.
            return {};
        case TKDMCell::ckFloat:
            return FormatGeneral(cell.GetFloat());
        case TKDMCell::ckInteger:
            return std::to_string(cell.GetInteger());
        case TKDMCell::ckBoolean:
            return cell.GetBoolean() ? "True" : "False";
        case TKDMCell::ckText:
            return std::string(cell.GetText());
    }
    return {};
}

double KDMCellToFloat(const TKDMFieldInfo& field, const TKDMCell& cell)
{
    switch (cell.Kind()) {
        case TKDMCell::ckNull:
            // Null and blank text read as 0, while non-blank text that is not a number throws.
            return 0;
        case TKDMCell::ckFloat:
            return cell.GetFloat();
        case TKDMCell::ckInteger:
            return static_cast<double>(cell.GetInteger());
        case TKDMCell::ckBoolean:
            return cell.GetBoolean() ? 1 : 0;
        case TKDMCell::ckText: {
            auto text = cell.GetText();
            if (IsBlankText(text))
                return 0;
            auto v = ParseFloatText(text);
            if (!v)
                NotA(field, text, "数字");
            return *v;
        }
    }
    return 0;
}

std::int64_t KDMCellToInteger(const TKDMFieldInfo& field, const TKDMCell& cell)
{
    switch (cell.Kind()) {
        case TKDMCell::ckNull:
            return 0;
        case TKDMCell::ckInteger:
            return cell.GetInteger();
        case TKDMCell::ckBoolean:
            return cell.GetBoolean() ? 1 : 0;
        case TKDMCell::ckFloat: {
            std::int64_t whole;
            // The float is rounded to the nearest whole number before the range check, so 7.6
            // reads as 8.
            if (!WholeNumber(std::nearbyint(cell.GetFloat()), whole)) {
                NotA(field, FormatGeneral(cell.GetFloat()), "整数");
            }
            return whole;
        }
        case TKDMCell::ckText: {
            auto text = cell.GetText();
            if (IsBlankText(text))
                return 0;
            // Rounding is allowed when reading, so a stored "7.6" reads as 8, whereas writing
            // "7.6" to an integer field throws.
            auto v = IntegerOf(text, true);
            if (!v)
                NotA(field, text, "整数");
            return *v;
        }
    }
    return 0;
}

bool KDMCellToBoolean(const TKDMFieldInfo& field, const TKDMCell& cell)
{
    switch (cell.Kind()) {
        case TKDMCell::ckNull:
            return false;
        case TKDMCell::ckBoolean:
            return cell.GetBoolean();
        case TKDMCell::ckInteger:
            return cell.GetInteger() != 0;
        case TKDMCell::ckFloat:
            return cell.GetFloat() != 0;
        case TKDMCell::ckText: {
            auto text = cell.GetText();
            if (IsBlankText(text))
                return false;
            // Same rules as writing a flag: "TRUE", "false" in any case, or any number with
            // non-zero as true.
            int flag = FlagOf(text);
            if (flag < 0)
                NotA(field, text, "逻辑值");
            return flag == 1;
        }
    }
    return false;
}

TExprValue KDMCellToValue(const TKDMCell& cell)
{
    switch (cell.Kind()) {
        case TKDMCell::ckNull:
            return TExprValue::Null();
        case TKDMCell::ckFloat:
            return TExprValue::Num(cell.GetFloat());
        case TKDMCell::ckInteger:
            // Integers become doubles here, so an expression sees every numeric cell as one kind
            // of number.
            return TExprValue::Num(static_cast<double>(cell.GetInteger()));
        case TKDMCell::ckBoolean:
            return TExprValue::Bool(cell.GetBoolean());
        case TKDMCell::ckText:
            return TExprValue::Str(std::string(cell.GetText()));
    }
    return TExprValue::Null();
}
