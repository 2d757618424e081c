/*
 * Keeps a model's databases and its name-sorted properties, plus two pieces of state the tables
 * consult. The first is whether formulas are compiled for the current schema (Prepared, checked
 * through EnsurePrepared). The second is the nesting level of update batches; closing the
 * outermost batch refreshes pending aggregates.
 */
#include "KDMModelImpl.h"

#include <algorithm>

#include "KDMChangeLog.h"

TKDMModelImpl::~TKDMModelImpl()
{
    Reset();
}

void TKDMModelImpl::Reset()
{
    // Each database is detached before the list drops its reference, since callers may still hold
    // one. An empty model has nothing to compile, which is why Prepared is set.
    for (auto& database : Databases) database->Detach();
    Databases.clear();
    Properties.clear();
    Prepared = true;
    ReadOnly = false;
}

TKDMPtr<IKDMDatabase> TKDMModelImpl::DatabaseAt(int index)
{
    if (index < 0 || index >= DatabaseCount()) {
        throw EKDMException("模型没有第 " + std::to_string(index) + " 个数据库", kdmeNoSuchTable);
    }
    return TKDMPtr<IKDMDatabase>(Databases[index].Get());
}

TKDMPtr<IKDMDatabase> TKDMModelImpl::DatabaseByName(const std::string& name)
{
    for (auto& database : Databases)
        if (KDMSameName(database->Name(), name))
            return TKDMPtr<IKDMDatabase>(database.Get());
    throw EKDMException("模型没有数据库 " + name, kdmeNoSuchTable);
}

TKDMPtr<IKDMDatabase> TKDMModelImpl::CreateDatabase(const std::string& name)
{
    for (auto& database : Databases) {
        if (KDMSameName(database->Name(), name)) {
            throw EKDMException("模型已有数据库 " + name, kdmeSchema);
        }
    }
    if (name.empty())
        throw EKDMException("数据库名不能为空", kdmeSchema);
    TKDMPtr<TKDMDatabaseImpl> database(new TKDMDatabaseImpl(this, name));
    Databases.push_back(database);
    return TKDMPtr<IKDMDatabase>(database.Get());
}

TKDMPtr<IKDMTable> TKDMModelImpl::TableOf(const std::string& tableName,
                                          const std::string& databaseName)
{
    return DatabaseByName(databaseName)->TableByName(tableName);
}

void TKDMModelImpl::Prepare()
{
    // Prepared stays false if any database throws, so the next EnsurePrepared tries again.
    // Aggregates are refreshed only after every database is prepared.
    Prepared = false;
    for (auto& database : Databases) database->Prepare();
    Prepared = true;
    for (auto& database : Databases) database->Aggregates.Refresh(false);
}

void TKDMModelImpl::BeginUpdate()
{
    ++Level;
}

void TKDMModelImpl::EndUpdate()
{
    // Batches nest. After Begin, Begin, End the level is 1 and nothing happens; the second End
    // brings it to 0 and runs the refresh.
    if (Level == 0)
        throw EKDMException("EndUpdate 没有对应的 BeginUpdate", kdmeRecordState);
    if (--Level > 0)
        return;
    // A handler may open and close a batch of its own; the refresh picks that up.
    for (std::size_t i = 0; i < Databases.size(); ++i) {
        // Indexing on each pass with a copied pointer keeps the database alive and rereads the
        // size if a refresh changes the list.
        TKDMPtr<TKDMDatabaseImpl> database = Databases[i];
        if (database->Aggregates.Pending())
            database->Aggregates.Refresh(true);
    }
}

TKDMPtr<IKDMChangeLog> TKDMModelImpl::StartChangeLog()
{
    // Only one change log may be active at a time. The model keeps just a raw pointer to it, which
    // StopChangeLog clears.
    if (Recording)
        throw EKDMException("模型已在记录修改", kdmeRecordState);
    TKDMPtr<TKDMChangeLogImpl> log(new TKDMChangeLogImpl(this));
    Recording = log.Get();
    return TKDMPtr<IKDMChangeLog>(log.Get());
}

void TKDMModelImpl::StopChangeLog()
{
    Recording = nullptr;
}

std::string TKDMModelImpl::Property(const std::string& name) const
{
    // Binary search over the sorted vector. An absent name and an empty value both give an empty
    // string.
    auto at = std::lower_bound(Properties.begin(), Properties.end(), name,
                               [](const auto& p, const std::string& n) { return p.first < n; });
    return at != Properties.end() && at->first == name ? at->second : std::string();
}

void TKDMModelImpl::SetProperty(const std::string& name, const std::string& value)
{
    if (name.empty())
        throw EKDMException("模型属性名不能为空", kdmeSchema);
    // Inserting at the lower bound keeps the vector sorted and stops a name from appearing twice.
    auto at = std::lower_bound(Properties.begin(), Properties.end(), name,
                               [](const auto& p, const std::string& n) { return p.first < n; });
    if (at != Properties.end() && at->first == name)
        at->second = value;
    else
        Properties.insert(at, {name, value});
}
