// A whole project as text: every field of every record of every table, computed fields
// and totals included, floats in their shortest exact form. Two projects are the same
// when their snapshots are equal; a difference names the table, record and field.
#pragma once

#include <charconv>
#include <map>
#include <string>

#include "KDMInterface.h"

using TProjectSnapshot = std::map<std::string, std::string>;

inline std::string SnapshotValue(IKDMField& field)
{
    if (field.Info().Kind != fkExpr && field.IsNull())
        return "<null>";
    switch (field.Info().DataType) {
        case dtFloat: {
            char buffer[64];
            auto end = std::to_chars(buffer, buffer + sizeof buffer, field.AsFloat()).ptr;
            return std::string(buffer, end);
        }
        case dtInteger:
            return std::to_string(field.AsInteger());
        case dtBoolean:
            return field.AsBoolean() ? "True" : "False";
        case dtString:
            break;
    }
    return "'" + field.AsString() + "'";
}

// Records are keyed by their Name where the table has one (children may come back at
// another place in their table), else by their place.
inline TProjectSnapshot SnapshotOf(IKDMModel& model)
{
    TProjectSnapshot snapshot;
    for (int d = 0; d < model.DatabaseCount(); ++d) {
        auto database = model.DatabaseAt(d);
        for (int t = 0; t < database->TableCount(); ++t) {
            auto table = database->TableAt(t);
            int nameField = table->FieldIndex("Name");
            snapshot[table->Name() + "#count"] = std::to_string(table->RecordCount());
            for (int r = 0; r < table->RecordCount(); ++r) {
                auto record = table->RecordAt(r);
                std::string key = table->Name() + "/" +
                                  (nameField >= 0 && table->Name() != "Project"
                                       ? record->FieldAt(nameField)->AsString()
                                       : std::to_string(r));
                for (int f = 0; f < record->FieldCount(); ++f) {
                    auto field = record->FieldAt(f);
                    snapshot[key + "." + field->Info().Name] = SnapshotValue(*field);
                }
            }
        }
    }
    return snapshot;
}
