// The computed fields that sum over other tables (project totals, area). Each Sum keeps
// its total exactly and every record's share of it, so one record's change moves the
// total in O(1); what a share reads is found from the formulas, through other computed
// fields, lookups and first-record references.
#pragma once

#include <vector>

#include "ExactSum.h"
#include "KDMCell.h"
#include "KDMExpression.h"

class TKDMDatabaseImpl;
class TKDMRecordImpl;
class TKDMTableImpl;

class TKDMAggregates {
public:
    explicit TKDMAggregates(TKDMDatabaseImpl& database) : Database(database) {}

    // After the formulas are compiled: numbers the Sums and finds what each depends on.
    // Raises EKDMException for a formula the engine cannot keep up to date.
    void Build();
    void Clear();

    // Called by the tables. A written field's old value is still in place at BeforeWrite.
    void BeforeWrite(TKDMTableImpl* table, TKDMRecordImpl* record, int field);
    void AfterWrite(TKDMTableImpl* table, TKDMRecordImpl* record, int field);
    void Added(TKDMTableImpl* table, TKDMRecordImpl* record);
    void Removing(TKDMTableImpl* table, TKDMRecordImpl* record);
    void Removed(TKDMTableImpl* table, TKDMRecordImpl* record);

    // Everything is to be summed anew (after a load).
    void Invalidate();
    bool Pending() const;
    // Brings totals and the cached aggregate fields up to date; notifies the fields whose
    // value changed when asked to.
    void Refresh(bool notify);

    double SumValue(int sum);
    // The cached value of an aggregate field.
    TKDMCell Cached(TKDMTableImpl* table, TKDMRecordImpl* record, int field);

private:
    struct TSum {
        int Table;
        const TExprNode* Term;
        const TExprNode* Condition;
        TExactSum Total;
        std::vector<double> Share;  // by record slot
        std::vector<int> Fields;    // aggregate fields that use it
        bool Full = true;           // to be summed anew
    };
    struct TAggregateField {
        int Table, Field;
        std::vector<TKDMCell> Cache;  // by record slot
        bool Dirty = true;
    };
    enum TTriggerKind { tkShare, tkFull, tkVia, tkField };
    struct TTrigger {
        TTriggerKind Kind;
        int Target;  // sum, or aggregate field for tkField
        int KeyField = -1, LocalField = -1;
    };
    struct TResolved;

    void ExpandLocal(int table, int field, TResolved& r, int depth) const;
    void ExpandGlobal(int table, int field, TResolved& r, int depth) const;
    void ExpandVia(int table, int target, int keyField, int localField, int field, TResolved& r,
                   int depth) const;
    void AddTrigger(int table, int field, TTrigger trigger);
    void UpdateShare(int sum, TKDMRecordImpl* record, bool present);
    void SumAll(int sum);
    void Fire(const TTrigger& trigger, TKDMTableImpl* table, TKDMRecordImpl* record);
    void LinkedRecords(const TTrigger& trigger, TKDMTableImpl* table, TKDMRecordImpl* record,
                       std::vector<TKDMRecordImpl*>& out);
    void MarkSum(int sum);
    void RecordsChanged(TKDMTableImpl* table, TKDMRecordImpl* record);
    TKDMCell Fresh(TKDMTableImpl* table, TKDMRecordImpl* record, int field);

    TKDMDatabaseImpl& Database;
    std::vector<TSum> Sums;
    std::vector<TAggregateField> Fields;
    // [table][field] and [table] (any field, adds, deletes)
    std::vector<std::vector<std::vector<TTrigger>>> FieldTriggers;  // on a write of the field
    std::vector<std::vector<TTrigger>> AnyTriggers;                 // on any write, add or delete
    std::vector<std::vector<TTrigger>> AddRemoveTriggers;           // on adds and deletes
    std::vector<std::vector<int>> SumsOver;                         // by table
    std::vector<std::vector<int>> FieldsOf;                         // aggregate fields by table
    std::vector<std::pair<int, TKDMRecordImpl*>> Affected;          // linked through an old key
    bool Refreshing = false;
    bool AnyDirty = false;
};
