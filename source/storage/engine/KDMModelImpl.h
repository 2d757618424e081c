// A model: the databases of one project and the batch level of its changes.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "KDMDatabaseImpl.h"
#include "KDMRefCounted.h"

class TKDMChangeLogImpl;

class TKDMModelImpl final : public TKDMRefCounted<IKDMModel> {
public:
    TKDMModelImpl() = default;

    int DatabaseCount() const override { return static_cast<int>(Databases.size()); }
    TKDMPtr<IKDMDatabase> DatabaseAt(int index) override;
    TKDMPtr<IKDMDatabase> DatabaseByName(const std::string& name) override;
    TKDMPtr<IKDMDatabase> CreateDatabase(const std::string& name) override;
    TKDMPtr<IKDMTable> TableOf(const std::string& tableName,
                               const std::string& databaseName) override;
    void Prepare() override;
    void BeginUpdate() override;
    void EndUpdate() override;
    int UpdateLevel() const override { return Level; }
    TKDMPtr<IKDMChangeLog> StartChangeLog() override;
    void StopChangeLog() override;
    std::string Property(const std::string& name) const override;
    void SetProperty(const std::string& name, const std::string& value) override;

    // The engine's side.
    std::vector<TKDMPtr<TKDMDatabaseImpl>> Databases;
    std::vector<std::pair<std::string, std::string>> Properties;  // sorted by name
    bool ReadOnly = false;
    bool Prepared = true;  // formulas compiled for the current schema
    TKDMChangeLogImpl* Recording = nullptr;  // held by the one who started it
    void EnsurePrepared()
    {
        if (!Prepared)
            Prepare();
    }
    bool Empty() const { return Databases.empty(); }
    // Drops every database and property: back to an empty model.
    void Reset();

private:
    ~TKDMModelImpl() override;
    int Level = 0;
};
