// Feeds arbitrary text to the report templates' expression language: as an expression and
// as a text with {expression} parts, both parsed and, when they parse, evaluated against a
// small made-up data set. Refusals (ELVXEngine) are expected; anything else is a fault.
#include <cstddef>
#include <cstdint>

#include <QString>

#include "LVXExpression.h"
#include "LVXInterface.h"

namespace {

// Every source has at most one record, so that nested aggregates stay linear in the
// input's size and the fuzzer does not report them as slow.
class TFuzzContext final : public ILVXEvalContext {
public:
    TLVXValue FieldValue(const QString& source, const QString& field) override
    {
        if (field.size() % 3 == 0)
            return TLVXValue::FromText(source + field);
        if (field.size() % 3 == 1)
            return TLVXValue::FromEnum(static_cast<double>(field.size()), field);
        return TLVXValue::FromNumber(static_cast<double>(source.size()) - 2.5);
    }
    int RecordCount(const QString& source) override { return static_cast<int>(source.size() % 2); }
    void EnterRow(const QString&, int) override { ++Depth; }
    void LeaveRow() override { --Depth; }
    TLVXValue Parameter(const QString& name) override
    {
        return name.isEmpty() ? TLVXValue::Null() : TLVXValue::FromText(name);
    }
    TLVXValue Variable(const QString& name) override
    {
        return name == QLatin1String("today") ? TLVXValue::FromText(QStringLiteral("2024-05-01"))
                                              : TLVXValue::FromNumber(3);
    }
    int FindRecord(const QString& source, const QString&, double value) override
    {
        return value == 0 && source.size() % 2 ? 0 : -2;
    }

    int Depth = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data),
                                           static_cast<qsizetype>(size));
    TFuzzContext context;
    try {
        const TLVXExpression expression = TLVXExpression::Parse(text);
        expression.Evaluate(context);
    } catch (const ELVXEngine&) {
    }
    try {
        const TLVXTextTemplate parts = TLVXTextTemplate::Parse(text);
        parts.Evaluate(context);
    } catch (const ELVXEngine&) {
    }
    // Every row entered is left again, also when evaluation raises.
    if (context.Depth != 0)
        __builtin_trap();
    return 0;
}
