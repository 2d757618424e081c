// A database: named tables, their formulas and the totals kept over them.
#pragma once

#include <string>
#include <vector>

#include "KDMAggregates.h"
#include "KDMExpression.h"
#include "KDMRefCounted.h"
#include "KDMTableImpl.h"

class TKDMModelImpl;

class TKDMDatabaseImpl final : public TKDMRefCounted<IKDMDatabase>,
                               public IExprSchema,
                               public IExprData {
public:
    TKDMDatabaseImpl(TKDMModelImpl* owner, std::string name);

    const std::string& Name() const override { return DatabaseName; }
    TKDMPtr<IKDMTable> TableByName(const std::string& name) override;
    TKDMPtr<IKDMTable> FindTable(const std::string& name) override;
    int TableCount() const override { return static_cast<int>(Tables.size()); }
    TKDMPtr<IKDMTable> TableAt(int index) override;
    TKDMPtr<IKDMTable> CreateTable(const TKDMTableInfo& info) override;
    TKDMPtr<IKDMModel> Model() const override;

    // IExprSchema
    int TableIndex(std::string_view name) const override;
    int FieldIndex(int table, std::string_view name) const override;
    const std::string& TableName(int table) const override;
    const std::string& FieldName(int table, int field) const override;
    // IExprData
    TExprValue FieldValue(int table, TKDMRecordImpl* record, int field) override;
    bool StoredNumber(int table, TKDMRecordImpl* record, int field, double& out) override;
    TKDMRecordImpl* FirstRecord(int table) override;
    TKDMRecordImpl* FindRecord(int table, int field, const TExprValue& key) override;
    double AggregateValue(int aggregate) override;

    // The engine's side.
    TKDMModelImpl* Owner;  // null once the model is gone
    std::vector<TKDMPtr<TKDMTableImpl>> Tables;
    TKDMAggregates Aggregates{*this};

    // Compiles the formulas of every table; raises EKDMException.
    void Prepare();
    // After a change: brings the totals up to date unless a batch is open.
    void Changed();
    bool HasRecords() const;
    void Detach();

private:
    ~TKDMDatabaseImpl() override;
    void CheckCycles() const;
    std::string QualifiedName(int table, int field) const;  // "Table.Field"

    std::string DatabaseName;
};
