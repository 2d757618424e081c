// Reads the grid plan from the project's sources; fields a source lacks take the value
// that draws nothing (no zero point, no height) rather than failing the report.
#include <algorithm>
#include <cmath>
#include <map>

#include "LVXDataContext.h"
#include "LVXGridPlan.h"

namespace {

double Number(TLVXDataContext& context, const QString& source, const QString& field,
              double fallback)
{
    if (!context.HasField(source, field))
        return fallback;
    const TLVXValue value = context.FieldValue(source, field);
    return value.IsNull() ? fallback : value.ToNumber();
}

// A field's value as a number; LVXNoValue when the field or its value is missing or
// blank, so that nothing is printed for it.
double Present(TLVXDataContext& context, const QString& source, const QString& field)
{
    if (!context.HasField(source, field))
        return LVXNoValue;
    const TLVXValue value = context.FieldValue(source, field);
    if (value.IsNull() || value.ToText().trimmed().isEmpty())
        return LVXNoValue;
    return value.ToNumber();
}

// One square or child square of the current row; designElevation is the project's.
TLVXPlanSquare PlanSquare(TLVXDataContext& context, const QString& source, double designElevation)
{
    static const char* const zeroFields[] = {"ZeroPointAB", "ZeroPointCB", "ZeroPointCD",
                                             "ZeroPointAD"};
    static const char* const heightFields[] = {"ConstructHA", "ConstructHB", "ConstructHC",
                                               "ConstructHD"};
    TLVXPlanSquare square;
    square.Row = static_cast<int>(Number(context, source, QStringLiteral("Row"), 0));
    square.Col = static_cast<int>(Number(context, source, QStringLiteral("Col"), 0));
    if (context.HasField(source, QStringLiteral("Name")))
        square.Name = context.FieldValue(source, QStringLiteral("Name")).ToText().toStdString();
    square.Cut = Number(context, source, QStringLiteral("ExcavationVolume"), 0);
    square.Fill = Number(context, source, QStringLiteral("FillingVolume"), 0);
    for (int i = 0; i < 4; ++i)
        square.Zero[i] = Number(context, source, QLatin1String(zeroFields[i]), -1);
    square.HasHeight = context.HasField(source, QLatin1String(heightFields[0]));
    // A corner's design elevation is its own, else the square's, else the project's.
    double squareDesign = Present(context, source, QStringLiteral("H0"));
    if (std::isnan(squareDesign))
        squareDesign = designElevation;
    static const char corners[] = "ABCD";
    for (int i = 0; i < 4; ++i) {
        const QString corner{QLatin1Char(corners[i])};
        square.Height[i] = Present(context, source, QLatin1String(heightFields[i]));
        square.Natural[i] = Present(context, source, QStringLiteral("NaturalH") + corner);
        const double design = Present(context, source, QStringLiteral("DesignH") + corner);
        square.Design[i] = std::isnan(design) ? squareDesign : design;
    }
    square.Counted = Number(context, source, QStringLiteral("NeedCalc"), 1) != 0;
    square.CanCalc = Number(context, source, QStringLiteral("CanCalc"), 1) != 0;
    square.CalcMode = static_cast<std::int8_t>(
        std::clamp(Number(context, source, QStringLiteral("CalcMode"), 0), 0.0, 2.0));
    square.ChildRow = static_cast<std::int16_t>(
        std::clamp(Number(context, source, QStringLiteral("ChildRow"), 0), 0.0, 1000.0));
    return square;
}

}  // namespace

std::shared_ptr<TLVXGridPlan> LVXReadGridPlan(TLVXDataContext& context, const QString& squareSource,
                                              const QString& childSource,
                                              const QString& projectSource)
{
    auto plan = std::make_shared<TLVXGridPlan>();
    if (!context.HasSource(squareSource))
        throw ELVXEngine(QStringLiteral("找不到数据源 %1").arg(squareSource).toStdString());
    plan->SideLength = Number(context, projectSource, QStringLiteral("SideLength"), 0);
    // The project turns its grid counter-clockwise; the plan takes the bearing of the
    // grid's top, clockwise from north.
    plan->RotationDeg = -Number(context, projectSource, QStringLiteral("Rotation"), 0);
    const double designElevation = context.HasSource(projectSource)
                                       ? Present(context, projectSource, QStringLiteral("H0"))
                                       : LVXNoValue;
    // Squares are found by their key only to hang children on them.
    const bool children = context.HasSource(childSource) &&
                          context.HasField(childSource, QStringLiteral("PID")) &&
                          context.RecordCount(childSource) > 0;
    std::map<QString, std::size_t> byId;
    const int count = context.RecordCount(squareSource);
    plan->Squares.reserve(static_cast<std::size_t>(std::max(0, count)));
    for (int i = 0; i < count; ++i) {
        context.EnterRow(squareSource, i);
        plan->Squares.push_back(PlanSquare(context, squareSource, designElevation));
        if (children && context.HasField(squareSource, QStringLiteral("ID")))
            byId[context.FieldValue(squareSource, QStringLiteral("ID")).ToText()] =
                plan->Squares.size() - 1;
        context.LeaveRow();
        plan->Rows = std::max(plan->Rows, plan->Squares.back().Row);
        plan->Cols = std::max(plan->Cols, plan->Squares.back().Col);
    }
    if (children) {
        const int children = context.RecordCount(childSource);
        for (int i = 0; i < children; ++i) {
            context.EnterRow(childSource, i);
            const QString parent = context.FieldValue(childSource, QStringLiteral("PID")).ToText();
            TLVXPlanSquare child = PlanSquare(context, childSource, designElevation);
            context.LeaveRow();
            const auto found = byId.find(parent);
            if (found != byId.end()) {
                TLVXPlanSquare& square = plan->Squares[found->second];
                child.Counted = child.Counted && square.Counted;
                square.Children.push_back(std::move(child));
            }
        }
    }
    return plan;
}
