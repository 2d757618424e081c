/*
 * Builds and converts the dynamic values that expressions work with, each holding a number, a
 * boolean, a text or nothing, and formats numbers for display. The factories set Kind and the
 * matching member. ToNumber, ToBool and ToText convert from any kind, with Null giving 0, false
 * and empty text. ToText sends numbers through LVXFormatNumber and rounds texts through
 * DecimalRound.
 */
#include <QString>

#include <cmath>

#include "DecimalText.h"
#include "LVXExpression.h"

TLVXValue TLVXValue::FromNumber(double value)
{
    TLVXValue result;
    // A non-finite number gives the default-constructed value rather than a Number.
    if (!std::isfinite(value))
        return result;
    result.Kind = TKind::Number;
    result.Number = value;
    return result;
}

TLVXValue TLVXValue::FromBool(bool value)
{
    TLVXValue result;
    result.Kind = TKind::Boolean;
    result.Bool = value;
    return result;
}

TLVXValue TLVXValue::FromText(const QString& value)
{
    TLVXValue result;
    result.Kind = TKind::Text;
    result.Text = value;
    return result;
}

TLVXValue TLVXValue::FromEnum(double value, const QString& item)
{
    // The number keeps its value for arithmetic, while ToText shows item in its place.
    TLVXValue result = FromNumber(value);
    result.EnumText = item;
    return result;
}

double TLVXValue::ToNumber() const
{
    switch (Kind) {
        case TKind::Number:
            return Number;
        case TKind::Boolean:
            return Bool ? 1 : 0;
        case TKind::Text: {
            bool ok = false;
            // Trimmed before parsing; text that is not a number counts as 0.
            const double value = Text.trimmed().toDouble(&ok);
            return ok ? value : 0;
        }
        case TKind::Null:
            break;
    }
    return 0;
}

bool TLVXValue::ToBool() const
{
    switch (Kind) {
        case TKind::Number:
            return Number != 0;
        case TKind::Boolean:
            return Bool;
        case TKind::Text: {
            const QString text = Text.trimmed().toLower();
            // Only empty text, "false" and "0" are false, in any case; "no" is true.
            return !text.isEmpty() && text != QLatin1String("false") && text != QLatin1String("0");
        }
        case TKind::Null:
            break;
    }
    return false;
}

QString LVXFormatNumber(double value, int decimals)
{
    if (!std::isfinite(value))
        return {};
    QString text;
    if (decimals >= 0) {
        // Rounded on the 15 significant digits shown elsewhere, half away from zero, so
        // a printed 2.675 becomes 2.68 as it does in the table and in a spreadsheet.
        const auto rounded = DecimalRound(FormatGeneral(value), decimals);
        // Falls back to Qt's own fixed rounding when DecimalRound gives no result.
        text = rounded ? QString::fromStdString(*rounded) : QString::number(value, 'f', decimals);
    } else {
        // Without decimals, the value gets ten fixed places and then loses trailing zeros: 2.5
        // gives "2.5000000000", then "2.5", and 3 gives "3". From 1e15 up, 15 significant digits
        // are used and exponent forms are left as they are.
        text = std::fabs(value) < 1e15 ? QString::number(value, 'f', 10)
                                       : QString::number(value, 'g', 15);
        if (text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) {
            while (text.endsWith(QLatin1Char('0'))) text.chop(1);
            if (text.endsWith(QLatin1Char('.')))
                text.chop(1);
        }
    }
    // A value that rounds to zero shows no sign.
    if (text.startsWith(QLatin1Char('-'))) {
        // For example, -1e-12 without decimals becomes "-0.0000000000", then "-0", and here "0".
        bool nonZero = false;
        for (QChar c : text)
            if (c.isDigit() && c != QLatin1Char('0'))
                nonZero = true;
        if (!nonZero)
            text.remove(0, 1);
    }
    return text;
}

QString TLVXValue::ToText(int decimals) const
{
    switch (Kind) {
        case TKind::Number:
            // An enum value shows its item text and ignores decimals.
            return EnumText.isEmpty() ? LVXFormatNumber(Number, decimals) : EnumText;
        case TKind::Boolean:
            return Bool ? QStringLiteral("是") : QStringLiteral("否");
        case TKind::Text:
            // Elevations and construction heights are decimal texts: they round exactly.
            if (decimals >= 0)
                if (const auto rounded = DecimalRound(Text.toStdString(), decimals))
                    return QString::fromStdString(*rounded);
            // Returned unchanged when no decimals are asked for or DecimalRound cannot round the
            // text.
            return Text;
        case TKind::Null:
            break;
    }
    return {};
}
