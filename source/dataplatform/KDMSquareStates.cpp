/*
 * Installs a display hook on the data source that swaps the NeedCalc cell's text for
 * UncomputedText when a square needs computing, cannot be computed and is not computed only by the
 * user.
 */
#include "KDMSquareStates.h"

#include "KDMDBDataSource.h"
#include "KDMGridSettings.h"

void MarkUncomputedSquares(TKDMDBDataSource& source)
{
    source.ShownText = [](IKDMRecord& record, const std::string& fieldName, const QString& text) {
        if (!KDMSameFieldName(fieldName, "NeedCalc"))
            return text;
        auto on = [&](const char* name) {
            auto field = record.FindField(name);
            // A missing field reads as false.
            return field && field->AsBoolean();
        };
        // A square counting only its extra volumes is 0 on purpose.
        if (on("NeedCalc") && !on("CanCalc") && !on("OnlyCalcByUser"))
            return QString::fromUtf8(UncomputedText);
        return text;
    };
}
