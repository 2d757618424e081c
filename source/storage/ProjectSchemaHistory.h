// The versions of the project schema, as a list of steps from the first. A project file
// records the version it was written in (files from before versions were recorded are
// version 1); opening an older file reads it into the latest schema, each step giving its
// new tables and fields their defaults and filling what defaults cannot.
//
// A new version is one more step appended to the program's list (ProjectSchemaHistory.cpp);
// a released step is never changed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "KDMInterface.h"

struct TProjectSchemaStep {
    // Adds the version's tables and fields, each with its default, to the tables of the
    // version before.
    std::function<void(std::vector<TKDMTableInfo>& tables)> Extend;
    // Optional: brings the records of a file of the version before up to this one, inside
    // a change batch, after they were read into the latest schema.
    std::function<void(IKDMModel& model)> Upgrade;
};

class TProjectSchemaHistory {
public:
    TProjectSchemaHistory(std::vector<TKDMTableInfo> first, std::vector<TProjectSchemaStep> steps);

    // The history this program knows.
    static const TProjectSchemaHistory& Program();
    // This history and one more version after its latest.
    TProjectSchemaHistory Then(TProjectSchemaStep next) const;

    int LatestVersion() const { return static_cast<int>(Tables.size()); }
    // The tables of a version from 1 to LatestVersion().
    const std::vector<TKDMTableInfo>& TablesOf(int version) const;
    // Whether reading a file of that version needs any Upgrade step.
    bool UpgradesRecords(int fromVersion) const;
    // Runs the Upgrade steps after fromVersion, in order, in one change batch.
    void UpgradeRecords(IKDMModel& model, int fromVersion) const;
    // Adds the project database of the latest version to an empty model and marks the
    // model with that version.
    void Define(IKDMModel& model) const;

private:
    std::vector<std::vector<TKDMTableInfo>> Tables;  // by version - 1
    std::vector<TProjectSchemaStep> Steps;           // step i makes version i + 2
};

// The model property that holds the version of the schema a project was written in.
inline constexpr const char* ProjectSchemaVersionProperty = "SchemaVersion";
