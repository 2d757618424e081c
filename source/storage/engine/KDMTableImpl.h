// A table: its schema, its records in the order of adding, the indexes kept on its fields
// and the handlers of its change notifications.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "KDMExpression.h"
#include "KDMRecordImpl.h"
#include "KDMRecordIndex.h"
#include "KDMRefCounted.h"
#include "KDMTableSchema.h"

class TKDMChangeLogImpl;
class TKDMDatabaseImpl;

class TKDMTableImpl final : public TKDMRefCounted<IKDMTable>, public IKDMFieldChangedEvent {
public:
    TKDMTableImpl(TKDMDatabaseImpl* owner, int index,
                  std::shared_ptr<const TKDMTableSchema> schema);

    const std::string& Name() const override { return Schema->Info.Name; }
    const std::string& Caption() const override { return Schema->Info.Caption; }
    int FieldCount() const override { return static_cast<int>(Schema->Info.Fields.size()); }
    const TKDMFieldInfo& FieldInfo(int index) const override;
    int FieldIndex(const std::string& name) const override { return Schema->FieldIndex(name); }

    TKDMPtr<IKDMRecord> NewRecord() override;
    void AddRecord(IKDMRecord* record) override;
    int RecordCount() const override;
    TKDMPtr<IKDMRecord> RecordAt(int index) override;
    TKDMPtr<IKDMRecord> FindRecord(const std::string& fieldName, const std::string& value) override;
    TKDMPtr<IKDMView> DefaultView() override;

    TKDMPtr<IKDMDatabase> Database() const override;
    TKDMPtr<IKDMModel> Model() const override;
    IKDMFieldChangedEvent& FieldChanged() override { return *this; }

    bool HasHandler(IKDMFieldChangedHandler* handler) const override;
    void AddHandler(IKDMFieldChangedHandler* handler) override;
    void RemoveHandler(IKDMFieldChangedHandler* handler) override;

    // The engine's side.
    TKDMDatabaseImpl* Owner;  // null once the model is gone
    int Index;                // position in the database
    std::shared_ptr<const TKDMTableSchema> Schema;
    std::vector<std::unique_ptr<TExpression>> Formulas;  // by field; set by Prepare
    std::vector<bool> IsAggregate;                       // by field

    TKDMRecordImpl* LiveRecordAt(int index);
    TKDMRecordImpl* FirstRecord();
    TKDMRecordImpl* FindFirst(int field, const TKDMCell& key);
    template <class F>
    void ForEachMatch(int field, const TKDMCell& key, F&& visit)
    {
        IndexOf(field).ForEach(key, visit);
    }
    template <class F>
    void ForEachRecord(F&& visit)
    {
        for (TKDMRecordImpl* r : Order)
            if (r)
                visit(r);
    }
    int SlotCount() const { return NextSlot; }

    // Stores a value, keeps indexes and totals, and notifies when it changed.
    void WriteCell(TKDMRecordImpl* record, int field, TKDMCell value);
    // Appends a record read from a file: no notification, totals left to the caller.
    void AppendLoaded(TKDMRecordImpl* record);
    void DeleteRecord(TKDMRecordImpl* record);
    // A change log's side: writes the value and hands the stored one back in its place;
    // takes a record out and puts it back, unrecorded.
    void SwapCell(TKDMRecordImpl* record, int field, TKDMCell& value);
    void Unlink(TKDMRecordImpl* record);
    void Relink(TKDMRecordImpl* record);
    void Notify(TKDMRecordImpl* record, int field);
    // Lets go of every record; the model is going away.
    void Detach();

    std::int64_t NextId = 1;

private:
    ~TKDMTableImpl() override;
    TKDMRecordIndex& IndexOf(int field);
    void Compact();
    void CheckAlive() const;
    void Link(TKDMRecordImpl* record);
    // Swaps the value in, keeping indexes and totals, notifying and reporting the change.
    void Store(TKDMRecordImpl* record, int field, TKDMCell& value);
    TKDMChangeLogImpl* Recording() const;

    std::vector<TKDMRecordImpl*> Order;  // holds a reference each; null where deleted
    int DeletedCount = 0;
    int NextSlot = 0;
    std::int64_t NextSequence = 1;
    std::vector<std::unique_ptr<TKDMRecordIndex>> Indexes;  // by field, made on first use
    std::vector<IKDMFieldChangedHandler*> Handlers;
};
