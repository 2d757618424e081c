/*
 * Derives every version's tables from the first version and a list of steps: each step copies the
 * previous version's tables and extends the copy, so Tables[i] is version i + 1 and LatestVersion
 * is the number of versions. The program's history is built once, in a function-local static, and
 * Then builds a new history with one step more. UpgradeRecords runs the Upgrade functions of the
 * steps after a file's version, in order, inside one update scope, and Define creates the latest
 * schema in a model.
 */
#include "ProjectSchemaHistory.h"

#include <stdexcept>

#include "KDMUpdateScope.h"
#include "ProjectSchema.h"

TProjectSchemaHistory::TProjectSchemaHistory(std::vector<TKDMTableInfo> first,
                                             std::vector<TProjectSchemaStep> steps)
    : Steps(std::move(steps))
{
    Tables.push_back(std::move(first));
    for (const auto& step : Steps) {
        // Copying before extending leaves each earlier version's tables as they were; a step
        // without Extend yields a version identical to the one before.
        Tables.push_back(Tables.back());
        if (step.Extend)
            step.Extend(Tables.back());
    }
}

const TProjectSchemaHistory& TProjectSchemaHistory::Program()
{
    // Append a step for each new version of the project file.
    static const TProjectSchemaHistory history(
        ProjectSchemaTablesOfVersion1(),
        {ProjectSchemaStepToVersion2(), ProjectSchemaStepToVersion3(),
         ProjectSchemaStepToVersion4(), ProjectSchemaStepToVersion5()});
    return history;
}

TProjectSchemaHistory TProjectSchemaHistory::Then(TProjectSchemaStep next) const
{
    // The new history is rebuilt from the first version's tables, so every Extend, including the
    // new one, runs again.
    auto steps = Steps;
    steps.push_back(std::move(next));
    return TProjectSchemaHistory(Tables.front(), std::move(steps));
}

const std::vector<TKDMTableInfo>& TProjectSchemaHistory::TablesOf(int version) const
{
    if (version < 1 || version > LatestVersion())
        throw std::out_of_range("no project schema version " + std::to_string(version));
    return Tables[static_cast<std::size_t>(version - 1)];
}

bool TProjectSchemaHistory::UpgradesRecords(int fromVersion) const
{
    // The step that makes version v sits at Steps[v - 2]: from version 3 with latest 5 this checks
    // Steps[2] and Steps[3]; from the latest version the loop is empty and the answer is false.
    for (int version = fromVersion + 1; version <= LatestVersion(); ++version)
        if (Steps[static_cast<std::size_t>(version - 2)].Upgrade)
            return true;
    return false;
}

void TProjectSchemaHistory::UpgradeRecords(IKDMModel& model, int fromVersion) const
{
    TKDMUpdateScope batch(&model);
    for (int version = fromVersion + 1; version <= LatestVersion(); ++version) {
        const auto& step = Steps[static_cast<std::size_t>(version - 2)];
        if (step.Upgrade)
            step.Upgrade(model);
    }
}

void TProjectSchemaHistory::Define(IKDMModel& model) const
{
    auto database = model.CreateDatabase(ProjectDatabaseName);
    for (const auto& table : Tables.back()) database->CreateTable(table);
    // Prepare runs once all tables exist, and the version property is set after it.
    model.Prepare();
    model.SetProperty(ProjectSchemaVersionProperty, std::to_string(LatestVersion()));
}
