/*
 * Implements a database as an ordered list of tables, and it also serves the expression language
 * as its schema (names resolved to indices) and as its data source (field reads, first record, key
 * lookup, totals). Tables can be added only while no table holds records, and each addition clears
 * the owner's Prepared flag. Prepare compiles every computed field's formula and flags those that
 * contain a Sum. It then checks the graph of formula reads for cycles and for evaluation cost, and
 * only then builds the totals. Field reads return stored cells directly, cached totals for
 * aggregate fields, and a fresh evaluation for other formulas.
 */
#include "KDMDatabaseImpl.h"

#include <algorithm>
#include <cstdint>

#include "KDMConvert.h"
#include "KDMModelImpl.h"

TKDMDatabaseImpl::TKDMDatabaseImpl(TKDMModelImpl* owner, std::string name)
    : Owner(owner), DatabaseName(std::move(name))
{
}

TKDMDatabaseImpl::~TKDMDatabaseImpl()
{
    // Destruction goes through Detach, so the tables are released the same way as when the model
    // closes.
    Detach();
}

void TKDMDatabaseImpl::Detach()
{
    // Totals are dropped before the tables are detached. With Owner null afterwards, CreateTable
    // refuses and Changed does nothing.
    Aggregates.Clear();
    for (auto& table : Tables) table->Detach();
    Tables.clear();
    Owner = nullptr;
}

TKDMPtr<IKDMTable> TKDMDatabaseImpl::FindTable(const std::string& name)
{
    // Names are matched through TableIndex, using KDMSameName. An unknown name yields null here,
    // unlike TableByName, which raises.
    int index = TableIndex(name);
    return index < 0 ? nullptr : TKDMPtr<IKDMTable>(Tables[index].Get());
}

TKDMPtr<IKDMTable> TKDMDatabaseImpl::TableByName(const std::string& name)
{
    auto table = FindTable(name);
    if (!table) {
        throw EKDMException("数据库 " + DatabaseName + " 没有表 " + name, kdmeNoSuchTable);
    }
    return table;
}

TKDMPtr<IKDMTable> TKDMDatabaseImpl::TableAt(int index)
{
    // The index must lie in 0..TableCount()-1. For example, with 3 tables, index 3 or -1 raises
    // kdmeNoSuchTable.
    if (index < 0 || index >= TableCount()) {
        throw EKDMException("数据库 " + DatabaseName + " 没有第 " + std::to_string(index) + " 个表",
                            kdmeNoSuchTable);
    }
    return TKDMPtr<IKDMTable>(Tables[index].Get());
}

TKDMPtr<IKDMTable> TKDMDatabaseImpl::CreateTable(const TKDMTableInfo& info)
{
    // The checks run in this order: a closed model, then existing records in any table, then a
    // duplicate name.
    if (!Owner)
        throw EKDMException("数据库 " + DatabaseName + " 已随模型关闭", kdmeRecordState);
    if (HasRecords()) {
        throw EKDMException("数据库 " + DatabaseName + " 已有记录，不能再加表", kdmeSchema);
    }
    if (TableIndex(info.Name) >= 0) {
        throw EKDMException("数据库 " + DatabaseName + " 已有表 " + info.Name, kdmeSchema);
    }
    auto schema = TKDMTableSchema::Make(info);
    // The new table's index is its position in Tables, and compiled formulas use that index to
    // address it.
    TKDMPtr<TKDMTableImpl> table(new TKDMTableImpl(this, TableCount(), std::move(schema)));
    Tables.push_back(table);
    // Any new table makes earlier compiled formulas stale, so the owner is marked as not prepared.
    Owner->Prepared = false;
    return TKDMPtr<IKDMTable>(table.Get());
}

TKDMPtr<IKDMModel> TKDMDatabaseImpl::Model() const
{
    return TKDMPtr<IKDMModel>(Owner);
}

bool TKDMDatabaseImpl::HasRecords() const
{
    // True as soon as any one table has a record. With no tables, the result is false.
    for (auto& table : Tables)
        if (table->RecordCount() > 0)
            return true;
    return false;
}

int TKDMDatabaseImpl::TableIndex(std::string_view name) const
{
    // A linear scan returning -1 when nothing matches; the parser turns -1 into an error naming
    // the table.
    for (std::size_t i = 0; i < Tables.size(); ++i)
        if (KDMSameName(Tables[i]->Name(), name))
            return static_cast<int>(i);
    return -1;
}

int TKDMDatabaseImpl::FieldIndex(int table, std::string_view name) const
{
    // The IExprSchema and IExprData methods index Tables and fields without range checks. The
    // indices they receive were resolved earlier through TableIndex and FieldIndex.
    return Tables[table]->Schema->FieldIndex(name);
}

const std::string& TKDMDatabaseImpl::TableName(int table) const
{
    return Tables[table]->Name();
}

const std::string& TKDMDatabaseImpl::FieldName(int table, int field) const
{
    return Tables[table]->Schema->Info.Fields[field].Name;
}

TExprValue TKDMDatabaseImpl::FieldValue(int table, TKDMRecordImpl* record, int field)
{
    TKDMTableImpl* t = Tables[table].Get();
    const TKDMTableSchema& schema = *t->Schema;
    // CellOf gives a field's stored cell, or a negative value for a computed field. Aggregate
    // fields come from the totals cache. Other formulas are evaluated anew on every read, which is
    // why CheckCycles bounds their cost. A computed field without a compiled formula reads as
    // Null.
    int cell = schema.CellOf[field];
    if (cell >= 0)
        return KDMCellToValue(record->Cells[cell]);
    if (t->IsAggregate[field])
        return KDMCellToValue(Aggregates.Cached(t, record, field));
    if (t->Formulas[field])
        return t->Formulas[field]->Evaluate(*this, record);
    return TExprValue::Null();
}

bool TKDMDatabaseImpl::StoredNumber(int table, TKDMRecordImpl* record, int field, double& out)
{
    // A numeric read of stored cells only. It returns false for computed fields and for text
    // cells, which sends the caller down the general evaluation path. An empty cell reads 0, and a
    // boolean reads 1 or 0.
    int cell = Tables[table]->Schema->CellOf[field];
    if (cell < 0)
        return false;
    const TKDMCell& value = record->Cells[cell];
    switch (value.Kind()) {
        case TKDMCell::ckNull:
            out = 0;
            return true;
        case TKDMCell::ckFloat:
            out = value.GetFloat();
            return true;
        case TKDMCell::ckInteger:
            out = static_cast<double>(value.GetInteger());
            return true;
        case TKDMCell::ckBoolean:
            out = value.GetBoolean() ? 1 : 0;
            return true;
        case TKDMCell::ckText:
            return false;
    }
    return false;
}

TKDMRecordImpl* TKDMDatabaseImpl::FirstRecord(int table)
{
    return Tables[table]->FirstRecord();
}

TKDMRecordImpl* TKDMDatabaseImpl::FindRecord(int table, int field, const TExprValue& key)
{
    TKDMTableImpl* t = Tables[table].Get();
    try {
        // The key is first converted to a cell of the key field's type. A key that does not
        // convert, such as text 'abc' against a numeric field, can match no record, so the
        // exception is swallowed and the lookup yields null.
        return t->FindFirst(field, KDMCellFromValue(t->Schema->Info.Fields[field], key));
    } catch (const EKDMException&) {
        return nullptr;
    }
}

double TKDMDatabaseImpl::AggregateValue(int aggregate)
{
    // The aggregate number is the id that the totals assigned to a Sum node.
    return Aggregates.SumValue(aggregate);
}

void TKDMDatabaseImpl::Prepare()
{
    // Each field's formula and aggregate flag are reset first, so a field that is no longer fkExpr
    // keeps neither. A computed field with an empty formula raises kdmeSchema.
    Aggregates.Clear();
    for (auto& table : Tables) {
        const auto& fields = table->Schema->Info.Fields;
        for (std::size_t f = 0; f < fields.size(); ++f) {
            table->Formulas[f].reset();
            table->IsAggregate[f] = false;
            if (fields[f].Kind != fkExpr)
                continue;
            if (fields[f].Formula.empty()) {
                throw EKDMException(
                    "表 " + table->Name() + " 的计算字段 " + fields[f].Name + " 没有公式",
                    kdmeSchema);
            }
            // The formula is compiled against this database, with the table's index as the table
            // that bare field names resolve in. "Table.Field" is the name shown in parse errors.
            table->Formulas[f] = TExpression::Compile(fields[f].Formula, *this, table->Index,
                                                      table->Name() + "." + fields[f].Name);
            // A field whose formula contains at least one Sum is an aggregate field, and
            // FieldValue reads it from the totals cache.
            table->IsAggregate[f] = !table->Formulas[f]->Sums().empty();
        }
    }
    // The totals are built only once the reads have no cycle and stay within the cost bounds; any
    // failure raises before Build runs.
    CheckCycles();
    Aggregates.Build();
}

namespace {

// A formula that reads computed fields is evaluated through theirs on every read, so what
// one read costs is bounded here: how many computed fields deep it goes, how many nodes it
// visits (each reference counted as often as it is made) and how deep they nest.
constexpr std::size_t MaxFieldChain = 16;
constexpr std::uint64_t MaxEvaluationSize = 100000;
constexpr int MaxEvaluationHeight = 1024;

struct TFieldRef {
    int Table, Field;
};

// Appends one entry per reference, so a field named twice is listed twice and its cost is counted
// twice. A lookup's local key field already appears among LocalFields, through CollectDeps.
void AddReads(const TExprDeps& deps, int table, std::vector<TFieldRef>& out)
{
    for (int f : deps.LocalFields) out.push_back({table, f});
    for (auto& g : deps.Globals) out.push_back({g.Table, g.Field});
    // A lookup reads its key field on the records it searches, and then the field it returns.
    for (auto& v : deps.Vias) {
        out.push_back({v.Table, v.KeyField});
        out.push_back({v.Table, v.Field});
    }
}

}  // namespace

std::string TKDMDatabaseImpl::QualifiedName(int table, int field) const
{
    return Tables[table]->Name() + "." + FieldName(table, field);
}

void TKDMDatabaseImpl::CheckCycles() const
{
    // A per-record formula may read other computed fields of its record or, by a lookup
    // or a first-record name, of other tables; none of those chains may come back, and
    // none may grow without bound. Depth first without recursion: a file decides how long
    // the chains are.
    enum TMark : std::uint8_t { mkNew, mkOnPath, mkDone };
    // Size is the number of nodes one evaluation visits and Height its deepest nesting, both
    // including the computed fields it reads.
    struct TCost {
        std::uint64_t Size = 0;
        int Height = 0;
    };
    struct TFrame {
        TFieldRef Field;
        std::vector<TFieldRef> Reads;  // evaluated on every read of the field
        std::vector<TFieldRef> Edges;  // Reads, then what its Sums' terms read
        // The index of the next entry in Edges to follow.
        std::size_t Next = 0;
    };
    // Marks and costs are indexed [table][field]. A field's cost is filled when it is left, after
    // everything it reads has been settled.
    std::vector<std::vector<TMark>> marks;
    std::vector<std::vector<TCost>> costs;
    for (auto& t : Tables) {
        marks.emplace_back(t->Schema->Info.Fields.size(), mkNew);
        costs.emplace_back(t->Schema->Info.Fields.size());
    }
    auto formulaOf = [&](TFieldRef f) { return Tables[f.Table]->Formulas[f.Field].get(); };
    auto fail = [&](TFieldRef f, const std::string& why) {
        throw EKDMException("字段 " + QualifiedName(f.Table, f.Field) + " 的公式" + why,
                            kdmeSchema);
    };
    // The cost of evaluating a node whose reads are all settled.
    auto costOf = [&](const TExprNode* node, const std::vector<TFieldRef>& reads) {
        // Worked example: A = B + 1, where B is computed with cost 5/3. A's own tree is one nkAdd
        // over two leaves, giving size 3 and height 2, so A costs size 8 and height 5. Stored
        // fields add nothing.
        TCost cost{TExpression::NodeCount(node), TExpression::NodeHeight(node)};
        int deepest = 0;
        for (TFieldRef r : reads) {
            if (!formulaOf(r))
                continue;
            const TCost& c = costs[r.Table][r.Field];
            // Capping at MaxEvaluationSize+1 keeps repeated additions from overflowing while still
            // failing check.
            cost.Size = std::min(cost.Size + c.Size, MaxEvaluationSize + 1);
            deepest = std::max(deepest, c.Height);
        }
        cost.Height += deepest;
        return cost;
    };
    auto check = [&](TFieldRef f, const TCost& cost) {
        if (cost.Size > MaxEvaluationSize) {
            fail(f,
                 "连同它读取的计算字段展开后超过 " + std::to_string(MaxEvaluationSize) + " 个节点");
        }
        if (cost.Height > MaxEvaluationHeight) {
            fail(f, "连同它读取的计算字段嵌套超过 " + std::to_string(MaxEvaluationHeight) + " 层");
        }
    };
    // The explicit stack of fields being explored. A field's mark is mkOnPath exactly while its
    // frame is on this stack.
    std::vector<TFrame> path;
    auto enter = [&](TFieldRef f) {
        // With 16 frames already on the path, entering a 17th computed field fails.
        if (path.size() >= MaxFieldChain) {
            fail(f, "经过的计算字段超过 " + std::to_string(MaxFieldChain) + " 层");
        }
        marks[f.Table][f.Field] = mkOnPath;
        TFrame frame{f, {}, {}, 0};
        const TExpression* formula = formulaOf(f);
        AddReads(formula->Dependencies(), f.Table, frame.Reads);
        // Edges also take what each Sum's term and condition read in the summed table, so a cycle
        // that passes through a Sum is still found. The Sum's own cost is checked separately in
        // leave.
        frame.Edges = frame.Reads;
        for (auto& sum : formula->Sums()) {
            AddReads(TExpression::NodeDependencies(sum.Term), sum.Table, frame.Edges);
            AddReads(TExpression::NodeDependencies(sum.Condition), sum.Table, frame.Edges);
        }
        path.push_back(std::move(frame));
    };
    auto leave = [&] {
        // All of this frame's edges have been followed, so every computed field in Reads is
        // already mkDone with a settled cost.
        TFrame& frame = path.back();
        TFieldRef f = frame.Field;
        const TExpression* formula = formulaOf(f);
        TCost cost = costOf(formula->RootNode(), frame.Reads);
        check(f, cost);
        // A Sum reads its term on every record it totals.
        for (auto& sum : formula->Sums()) {
            std::vector<TFieldRef> reads;
            AddReads(TExpression::NodeDependencies(sum.Term), sum.Table, reads);
            AddReads(TExpression::NodeDependencies(sum.Condition), sum.Table, reads);
            TCost term = costOf(sum.Term, reads);
            // The condition is counted by its own nodes only. Its size adds to the term's, and the
            // height is the larger of the two.
            TCost condition = costOf(sum.Condition, {});
            term.Size += condition.Size;
            term.Height = std::max(term.Height, condition.Height);
            check(f, term);
        }
        costs[f.Table][f.Field] = cost;
        // Once done, a field is skipped by later roots and by other fields that read it, so each
        // one is costed once.
        marks[f.Table][f.Field] = mkDone;
        path.pop_back();
    };
    for (std::size_t t = 0; t < Tables.size(); ++t) {
        for (std::size_t field = 0; field < marks[t].size(); ++field) {
            TFieldRef start{static_cast<int>(t), static_cast<int>(field)};
            // Every computed field not yet reached from an earlier root starts a new search.
            if (!formulaOf(start) || marks[t][field] != mkNew)
                continue;
            enter(start);
            while (!path.empty()) {
                TFrame& top = path.back();
                if (top.Next == top.Edges.size()) {
                    leave();
                    continue;
                }
                TFieldRef next = top.Edges[top.Next++];
                // Stored fields and finished fields need no visit. A field still on the path means
                // the chain has come back to itself; for example, A reads B and B reads A.
                if (!formulaOf(next) || marks[next.Table][next.Field] == mkDone)
                    continue;
                if (marks[next.Table][next.Field] == mkOnPath)
                    fail(next, "循环引用了自己");
                enter(next);
            }
        }
    }
}

void TKDMDatabaseImpl::Changed()
{
    // Nothing is refreshed while an update batch is open (UpdateLevel above 0), after Detach, or
    // when no totals are pending.
    if (Owner && Owner->UpdateLevel() == 0 && Aggregates.Pending())
        Aggregates.Refresh(true);
}
