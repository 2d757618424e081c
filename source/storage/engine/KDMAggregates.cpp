/*
 * Keeps the values of aggregate computed fields, those whose formulas contain Sums, up to date as
 * records are written, added and removed. Build expands each aggregate formula and each Sum's term
 * and condition down to stored fields and registers triggers per field, per table for any write,
 * and per table for records coming or going. The write and add/remove hooks fire those triggers,
 * which update one record's share of a Sum, mark a Sum for summing anew, follow a key to the
 * records linked to the written one, or mark an aggregate field dirty. Refresh then re-sums,
 * re-evaluates dirty fields for every record and notifies changed cells until nothing is dirty,
 * and Cached serves the settled values.
 */
#include "KDMAggregates.h"

#include <array>
#include <cstring>
#include <set>

#include "KDMConvert.h"
#include "KDMDatabaseImpl.h"

// Local fields are stored fields of the same record and can be tracked per record; Global pairs
// name a table and a stored field, or -1 for any change in that table; Via entries describe reads
// that follow a key into another table.
struct TKDMAggregates::TResolved {
    std::set<int> Local;                   // stored fields of the record itself
    std::set<std::pair<int, int>> Global;  // (table, stored field), field -1: anything
    std::set<std::array<int, 4>> Via;      // (table, key field, local field, stored field)
};

namespace {

// Bounds the recursion of the Expand functions: a chain of computed fields deeper than 32, as a
// cycle of formulas always becomes, raises a schema exception.
constexpr int MaxDepth = 32;

void TooDeep()
{
    throw EKDMException("计算字段的公式嵌套过深", kdmeSchema);
}

}  // namespace

void TKDMAggregates::Clear()
{
    Sums.clear();
    Fields.clear();
    FieldTriggers.clear();
    AnyTriggers.clear();
    AddRemoveTriggers.clear();
    SumsOver.clear();
    FieldsOf.clear();
    Affected.clear();
    AnyDirty = false;
}

// A stored field is recorded as local; an aggregate field, or a computed field without a formula,
// falls back to watching its whole table; otherwise the field's own formula is expanded
// recursively.
void TKDMAggregates::ExpandLocal(int table, int field, TResolved& r, int depth) const
{
    if (depth > MaxDepth)
        TooDeep();
    auto& t = *Database.Tables[table];
    if (t.Schema->IsStored(field)) {
        r.Local.insert(field);
        return;
    }
    if (t.IsAggregate[field] || !t.Formulas[field]) {
        r.Global.insert({table, -1});
        return;
    }
    TExprDeps deps = t.Formulas[field]->Dependencies();
    for (int f : deps.LocalFields) ExpandLocal(table, f, r, depth + 1);
    for (auto& g : deps.Globals) ExpandGlobal(g.Table, g.Field, r, depth + 1);
    for (auto& v : deps.Vias)
        ExpandVia(table, v.Table, v.KeyField, v.LocalField, v.Field, r, depth + 1);
}

// Like ExpandLocal, but for a field read from another table, so everything it reaches ends up in
// Global; a key-followed read inside it cannot be traced per record, so its target table is
// watched whole, together with the key field it reads.
void TKDMAggregates::ExpandGlobal(int table, int field, TResolved& r, int depth) const
{
    if (depth > MaxDepth)
        TooDeep();
    auto& t = *Database.Tables[table];
    if (t.Schema->IsStored(field)) {
        r.Global.insert({table, field});
        return;
    }
    if (t.IsAggregate[field] || !t.Formulas[field]) {
        r.Global.insert({table, -1});
        return;
    }
    TExprDeps deps = t.Formulas[field]->Dependencies();
    for (int f : deps.LocalFields) ExpandGlobal(table, f, r, depth + 1);
    for (auto& g : deps.Globals) ExpandGlobal(g.Table, g.Field, r, depth + 1);
    for (auto& v : deps.Vias) {
        r.Global.insert({v.Table, -1});
        ExpandGlobal(table, v.LocalField, r, depth + 1);
    }
}

// The record's own key field is always a local dependency. The link can be traced back from a
// target record only when both the local field and the key field are stored; a computed field
// reached through the key is expanded further, and any key-followed read nested in it makes both
// tables watched whole.
void TKDMAggregates::ExpandVia(int table, int target, int keyField, int localField, int field,
                               TResolved& r, int depth) const
{
    if (depth > MaxDepth)
        TooDeep();
    ExpandLocal(table, localField, r, depth + 1);
    auto& t = *Database.Tables[table];
    auto& other = *Database.Tables[target];
    // Keys that are computed cannot be followed back; any change there sums anew.
    if (!t.Schema->IsStored(localField) || !other.Schema->IsStored(keyField)) {
        r.Global.insert({target, -1});
        return;
    }
    if (other.Schema->IsStored(field)) {
        r.Via.insert({target, keyField, localField, field});
        return;
    }
    if (other.IsAggregate[field] || !other.Formulas[field]) {
        r.Global.insert({target, -1});
        return;
    }
    TExprDeps deps = other.Formulas[field]->Dependencies();
    for (int f : deps.LocalFields) ExpandVia(table, target, keyField, localField, f, r, depth + 1);
    for (auto& g : deps.Globals) ExpandGlobal(g.Table, g.Field, r, depth + 1);
    for (auto& v : deps.Vias) {
        r.Global.insert({v.Table, -1});
        r.Global.insert({target, -1});
    }
}

// A field of -1 means any write to the table, and such triggers fire on every write there.
void TKDMAggregates::AddTrigger(int table, int field, TTrigger trigger)
{
    if (field < 0) {
        AnyTriggers[table].push_back(trigger);
    } else {
        FieldTriggers[table][field].push_back(trigger);
    }
}

// Clears and resizes the trigger tables to the database, numbers each aggregate field and each Sum
// in its formula, and writes each Sum's number through its Id.
void TKDMAggregates::Build()
{
    Clear();
    std::size_t tableCount = Database.Tables.size();
    FieldTriggers.resize(tableCount);
    AnyTriggers.resize(tableCount);
    AddRemoveTriggers.resize(tableCount);
    SumsOver.resize(tableCount);
    FieldsOf.resize(tableCount);
    for (std::size_t t = 0; t < tableCount; ++t)
        FieldTriggers[t].resize(Database.Tables[t]->Schema->Info.Fields.size());

    for (std::size_t t = 0; t < tableCount; ++t) {
        auto& table = *Database.Tables[t];
        for (std::size_t f = 0; f < table.IsAggregate.size(); ++f) {
            if (!table.IsAggregate[f])
                continue;
            int aggregate = static_cast<int>(Fields.size());
            Fields.push_back({static_cast<int>(t), static_cast<int>(f), {}, true});
            FieldsOf[t].push_back(aggregate);
            const TExpression& formula = *table.Formulas[f];
            for (auto& sum : formula.Sums()) {
                int id = static_cast<int>(Sums.size());
                *sum.Id = id;
                Sums.push_back({sum.Table, sum.Term, sum.Condition, {}, {}, {aggregate}, true});
                SumsOver[sum.Table].push_back(id);
            }
            // What the formula reads outside its Sums, such as the project's own extras.
            TResolved r;
            TExprDeps deps = formula.Dependencies();
            for (int l : deps.LocalFields) ExpandLocal(static_cast<int>(t), l, r, 0);
            for (auto& g : deps.Globals) ExpandGlobal(g.Table, g.Field, r, 0);
            for (auto& v : deps.Vias) r.Global.insert({v.Table, -1});
            // Reads outside Sums only mark the aggregate field dirty: local stored fields on a
            // write, global reads also when records of that table come or go; key-followed reads
            // in the formula itself watch their target table whole.
            for (int l : r.Local) AddTrigger(static_cast<int>(t), l, {tkField, aggregate});
            for (auto& [x, g] : r.Global) {
                AddTrigger(x, g, {tkField, aggregate});
                AddRemoveTriggers[x].push_back({tkField, aggregate});
            }
        }
    }

    // For each Sum, local dependencies update only the written record's share (tkShare), global
    // ones force summing anew (tkFull), and key-followed ones update the shares of the records
    // linked to the written target record, fired by writes to the read field and to the key.
    for (std::size_t s = 0; s < Sums.size(); ++s) {
        int sum = static_cast<int>(s);
        int over = Sums[s].Table;
        TResolved r;
        for (const TExprNode* node : {Sums[s].Term, Sums[s].Condition}) {
            TExprDeps deps = TExpression::NodeDependencies(node);
            for (int l : deps.LocalFields) ExpandLocal(over, l, r, 0);
            for (auto& g : deps.Globals) ExpandGlobal(g.Table, g.Field, r, 0);
            for (auto& v : deps.Vias)
                ExpandVia(over, v.Table, v.KeyField, v.LocalField, v.Field, r, 0);
        }
        for (int l : r.Local) AddTrigger(over, l, {tkShare, sum});
        for (auto& [x, g] : r.Global) {
            AddTrigger(x, g, {tkFull, sum});
            AddRemoveTriggers[x].push_back({tkFull, sum});
        }
        for (auto& [target, key, local, field] : r.Via) {
            TTrigger via{tkVia, sum, key, local};
            AddTrigger(target, field, via);
            if (key != field)
                AddTrigger(target, key, via);
            AddRemoveTriggers[target].push_back(via);
        }
    }
    // After Build every aggregate field is dirty, so the first Refresh computes them all.
    AnyDirty = !Fields.empty();
}

void TKDMAggregates::Invalidate()
{
    // Forces every Sum to be summed anew and every aggregate field to be evaluated again.
    for (auto& sum : Sums) sum.Full = true;
    for (auto& field : Fields) field.Dirty = true;
    AnyDirty = !Fields.empty();
}

bool TKDMAggregates::Pending() const
{
    return AnyDirty;
}

void TKDMAggregates::MarkSum(int sum)
{
    for (int f : Sums[sum].Fields) Fields[f].Dirty = true;
    AnyDirty = true;
}

namespace {

// A record's contribution is 0 when the condition is false; the quick TruthOf and NumberOf forms
// are tried first, with full evaluation as the fallback.
double ShareOf(TKDMDatabaseImpl& database, const TExprNode* term, const TExprNode* condition,
               TKDMRecordImpl* record)
{
    if (condition) {
        bool counts = false;
        if (!TExpression::TruthOf(condition, database, record, counts))
            counts = TExpression::Truth(TExpression::EvaluateNode(condition, database, record));
        if (!counts)
            return 0;
    }
    double share = 0;
    if (TExpression::NumberOf(term, database, record, share))
        return share;
    TExprValue value = TExpression::ToNumber(TExpression::EvaluateNode(term, database, record));
    // A share that cannot be computed counts as nothing rather than stopping every write.
    return value.Kind == TExprValue::evNumber ? value.Number : 0;
}

// Compares bit patterns, so a NaN share equals an unchanged NaN, while 0.0 and -0.0 count as
// different.
bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

// When a share changes from 4 to 6, the total loses 4 and gains 6, the slot holds 6, and the Sum's
// aggregate fields are marked dirty; present false means the record is leaving, so its share
// becomes 0. Nothing is kept while the Sum is Full, because SumAll recomputes everything anyway.
void TKDMAggregates::UpdateShare(int sum, TKDMRecordImpl* record, bool present)
{
    TSum& s = Sums[sum];
    if (s.Full)
        return;  // summed anew before it is read
    auto slot = static_cast<std::size_t>(record->Slot);
    if (slot >= s.Share.size())
        s.Share.resize(slot + 1, 0.0);
    double now = present ? ShareOf(Database, s.Term, s.Condition, record) : 0.0;
    double old = s.Share[slot];
    if (SameBits(old, now))
        return;
    s.Total.Subtract(old);
    s.Total.Add(now);
    s.Share[slot] = now;
    MarkSum(sum);
}

// Sums over all records from scratch, sizing the shares by the table's slot count, and clears
// Full.
void TKDMAggregates::SumAll(int sum)
{
    TSum& s = Sums[sum];
    auto& table = *Database.Tables[s.Table];
    s.Total.Clear();
    s.Share.assign(static_cast<std::size_t>(table.SlotCount()), 0.0);
    table.ForEachRecord([&](TKDMRecordImpl* record) {
        double share = ShareOf(Database, s.Term, s.Condition, record);
        s.Share[static_cast<std::size_t>(record->Slot)] = share;
        s.Total.Add(share);
    });
    s.Full = false;
}

double TKDMAggregates::SumValue(int sum)
{
    // An unknown Sum number reads as 0.
    if (sum < 0 || sum >= static_cast<int>(Sums.size()))
        return 0;
    if (Sums[sum].Full)
        SumAll(sum);
    return Sums[sum].Total.Value();
}

// Converts the written record's key cell to the type of the summed table's local field and
// collects every record there whose local field matches that value.
void TKDMAggregates::LinkedRecords(const TTrigger& trigger, TKDMTableImpl* table,
                                   TKDMRecordImpl* record, std::vector<TKDMRecordImpl*>& out)
{
    auto& over = *Database.Tables[Sums[trigger.Target].Table];
    const TKDMCell& key = record->Cells[table->Schema->CellOf[trigger.KeyField]];
    const auto& localInfo = over.Schema->Info.Fields[trigger.LocalField];
    TKDMCell local;
    try {
        local = KDMCellFromValue(localInfo, KDMCellToValue(key));
    } catch (const EKDMException&) {
        return;  // a key of another type links to nothing
    }
    over.ForEachMatch(trigger.LocalField, local, [&](TKDMRecordImpl* r) { out.push_back(r); });
}

void TKDMAggregates::Fire(const TTrigger& trigger, TKDMTableImpl* table, TKDMRecordImpl* record)
{
    switch (trigger.Kind) {
        case tkShare:
            // A record without an Owner has been removed, so its share drops to 0.
            UpdateShare(trigger.Target, record, record->Owner != nullptr);
            break;
        case tkFull:
            Sums[trigger.Target].Full = true;
            MarkSum(trigger.Target);
            break;
        case tkVia: {
            if (Sums[trigger.Target].Full)
                break;
            std::vector<TKDMRecordImpl*> linked;
            LinkedRecords(trigger, table, record, linked);
            for (TKDMRecordImpl* r : linked) UpdateShare(trigger.Target, r, true);
            break;
        }
        case tkField:
            Fields[trigger.Target].Dirty = true;
            AnyDirty = true;
            break;
    }
}

// When the written field is a key for a Via trigger, the records linked under the old value are
// kept in Affected; after the write they no longer match, and their shares would otherwise stay
// stale.
void TKDMAggregates::BeforeWrite(TKDMTableImpl* table, TKDMRecordImpl* record, int field)
{
    Affected.clear();
    // Empty FieldTriggers means Build has not run, and every hook is then a no-op.
    if (FieldTriggers.empty())
        return;
    // Records linked through the old key lose the link when the key changes.
    for (const TTrigger& trigger : FieldTriggers[table->Index][field]) {
        if (trigger.Kind != tkVia || trigger.KeyField != field || Sums[trigger.Target].Full)
            continue;
        std::vector<TKDMRecordImpl*> linked;
        LinkedRecords(trigger, table, record, linked);
        for (TKDMRecordImpl* r : linked) Affected.push_back({trigger.Target, r});
    }
}

void TKDMAggregates::AfterWrite(TKDMTableImpl* table, TKDMRecordImpl* record, int field)
{
    if (FieldTriggers.empty())
        return;
    for (const TTrigger& trigger : FieldTriggers[table->Index][field]) Fire(trigger, table, record);
    for (const TTrigger& trigger : AnyTriggers[table->Index]) Fire(trigger, table, record);
    std::vector<std::pair<int, TKDMRecordImpl*>> affected;
    // Swapping leaves Affected empty for the next write while the records saved before the write
    // are updated.
    affected.swap(Affected);
    for (auto& [sum, r] : affected) UpdateShare(sum, r, r->Owner != nullptr);
}

// The new record's share is added to each Sum over its table before the add/remove triggers fire.
void TKDMAggregates::Added(TKDMTableImpl* table, TKDMRecordImpl* record)
{
    if (FieldTriggers.empty())
        return;
    for (int sum : SumsOver[table->Index]) UpdateShare(sum, record, true);
    RecordsChanged(table, record);
}

// Runs before removal, while the record can still be read, so its shares are taken out of each
// Sum; Removed then fires the add/remove triggers.
void TKDMAggregates::Removing(TKDMTableImpl* table, TKDMRecordImpl* record)
{
    if (FieldTriggers.empty())
        return;
    for (int sum : SumsOver[table->Index]) UpdateShare(sum, record, false);
}

void TKDMAggregates::Removed(TKDMTableImpl* table, TKDMRecordImpl* record)
{
    if (FieldTriggers.empty())
        return;
    RecordsChanged(table, record);
}

// A record came or went: what reads the table's first record or follows a key into it
// may read something else now, and the table's own totals need the record's value.
void TKDMAggregates::RecordsChanged(TKDMTableImpl* table, TKDMRecordImpl* record)
{
    int t = table->Index;
    for (const TTrigger& trigger : AddRemoveTriggers[t]) Fire(trigger, table, record);
    for (const TTrigger& trigger : AnyTriggers[t]) Fire(trigger, table, record);
    for (int f : FieldsOf[t]) {
        Fields[f].Dirty = true;
        AnyDirty = true;
    }
}

// An evaluation error, or a value that does not convert to the field's type, gives an empty cell.
TKDMCell TKDMAggregates::Fresh(TKDMTableImpl* table, TKDMRecordImpl* record, int field)
{
    TExprValue value = table->Formulas[field]->Evaluate(Database, record);
    if (value.Kind == TExprValue::evError)
        return {};
    try {
        return KDMCellFromValue(table->Schema->Info.Fields[field], value);
    } catch (const EKDMException&) {
        return {};
    }
}

// Returns the settled cache when the field is clean; while it is dirty the value is evaluated on
// the spot and not stored. A field that is not an aggregate gives an empty cell.
TKDMCell TKDMAggregates::Cached(TKDMTableImpl* table, TKDMRecordImpl* record, int field)
{
    if (static_cast<std::size_t>(table->Index) >= FieldsOf.size())
        return {};  // not prepared
    for (int f : FieldsOf[table->Index]) {
        TAggregateField& aggregate = Fields[f];
        if (aggregate.Field != field)
            continue;
        auto slot = static_cast<std::size_t>(record->Slot);
        if (!aggregate.Dirty && slot < aggregate.Cache.size())
            return aggregate.Cache[slot];
        // Not settled yet (inside a batch): the value as it stands now.
        return Fresh(table, record, field);
    }
    return {};
}

// Notify handlers may write and set AnyDirty again, so the loop repeats until a pass leaves
// nothing dirty; the guard flag is reset by TReset's destructor even when an exception leaves the
// loop.
void TKDMAggregates::Refresh(bool notify)
{
    if (Refreshing)
        return;  // a handler's write; the loop below picks it up
    Refreshing = true;
    struct TReset {
        bool& Flag;
        ~TReset() { Flag = false; }
    } reset{Refreshing};
    while (AnyDirty) {
        AnyDirty = false;
        for (std::size_t s = 0; s < Sums.size(); ++s)
            if (Sums[s].Full)
                SumAll(static_cast<int>(s));
        for (std::size_t f = 0; f < Fields.size(); ++f) {
            if (!Fields[f].Dirty)
                continue;
            Fields[f].Dirty = false;
            auto* table = Database.Tables[Fields[f].Table].Get();
            std::vector<TKDMPtr<TKDMRecordImpl>> records;
            // Records are collected into TKDMPtr holders before they are visited, so a handler's
            // change to the table does not disturb the walk; a record removed meanwhile has no
            // Owner and is skipped.
            table->ForEachRecord([&](TKDMRecordImpl* r) { records.emplace_back(r); });
            for (auto& record : records) {
                if (!record->Owner)
                    continue;
                TKDMCell value = Fresh(table, record.Get(), Fields[f].Field);
                auto& cache = Fields[f].Cache;
                auto slot = static_cast<std::size_t>(record->Slot);
                if (slot >= cache.size())
                    cache.resize(slot + 1);
                // Only cells whose value actually changed are stored and notified.
                if (cache[slot].SameAs(value))
                    continue;
                cache[slot] = std::move(value);
                if (notify)
                    table->Notify(record.Get(), Fields[f].Field);
            }
        }
    }
}
