#include "KDMDatabaseImpl.h"

#include <functional>

#include "KDMConvert.h"
#include "KDMModelImpl.h"

TKDMDatabaseImpl::TKDMDatabaseImpl(TKDMModelImpl* owner, std::string name)
    : Owner(owner), DatabaseName(std::move(name))
{
}

TKDMDatabaseImpl::~TKDMDatabaseImpl()
{
    Detach();
}

void TKDMDatabaseImpl::Detach()
{
    Aggregates.Clear();
    for (auto& table : Tables) table->Detach();
    Tables.clear();
    Owner = nullptr;
}

TKDMPtr<IKDMTable> TKDMDatabaseImpl::FindTable(const std::string& name)
{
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
    if (index < 0 || index >= TableCount()) {
        throw EKDMException("数据库 " + DatabaseName + " 没有第 " + std::to_string(index) + " 个表",
                            kdmeNoSuchTable);
    }
    return TKDMPtr<IKDMTable>(Tables[index].Get());
}

TKDMPtr<IKDMTable> TKDMDatabaseImpl::CreateTable(const TKDMTableInfo& info)
{
    if (!Owner)
        throw EKDMException("数据库 " + DatabaseName + " 已随模型关闭", kdmeRecordState);
    if (HasRecords()) {
        throw EKDMException("数据库 " + DatabaseName + " 已有记录，不能再加表", kdmeSchema);
    }
    if (TableIndex(info.Name) >= 0) {
        throw EKDMException("数据库 " + DatabaseName + " 已有表 " + info.Name, kdmeSchema);
    }
    auto schema = TKDMTableSchema::Make(info);
    TKDMPtr<TKDMTableImpl> table(new TKDMTableImpl(this, TableCount(), std::move(schema)));
    Tables.push_back(table);
    Owner->Prepared = false;
    return TKDMPtr<IKDMTable>(table.Get());
}

TKDMPtr<IKDMModel> TKDMDatabaseImpl::Model() const
{
    return TKDMPtr<IKDMModel>(Owner);
}

bool TKDMDatabaseImpl::HasRecords() const
{
    for (auto& table : Tables)
        if (table->RecordCount() > 0)
            return true;
    return false;
}

int TKDMDatabaseImpl::TableIndex(std::string_view name) const
{
    for (std::size_t i = 0; i < Tables.size(); ++i)
        if (KDMSameName(Tables[i]->Name(), name))
            return static_cast<int>(i);
    return -1;
}

int TKDMDatabaseImpl::FieldIndex(int table, std::string_view name) const
{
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
        return t->FindFirst(field, KDMCellFromValue(t->Schema->Info.Fields[field], key));
    } catch (const EKDMException&) {
        return nullptr;
    }
}

double TKDMDatabaseImpl::AggregateValue(int aggregate)
{
    return Aggregates.SumValue(aggregate);
}

void TKDMDatabaseImpl::Prepare()
{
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
            table->Formulas[f] = TExpression::Compile(fields[f].Formula, *this, table->Index,
                                                      table->Name() + "." + fields[f].Name);
            table->IsAggregate[f] = !table->Formulas[f]->Sums().empty();
        }
    }
    CheckCycles();
    Aggregates.Build();
}

void TKDMDatabaseImpl::CheckCycles() const
{
    // A per-record formula may read other computed fields of its record or, by a lookup
    // or a first-record name, of other tables; none of those chains may come back.
    std::vector<std::vector<int>> marks;  // 0 new, 1 on the path, 2 done
    for (auto& t : Tables) marks.emplace_back(t->Schema->Info.Fields.size(), 0);
    std::function<void(int, int)> visit = [&](int table, int field) {
        int& mark = marks[table][field];
        if (mark == 2)
            return;
        const auto& formula = Tables[table]->Formulas[field];
        if (!formula) {
            mark = 2;
            return;
        }
        if (mark == 1) {
            throw EKDMException("字段 " + Tables[table]->Name() + "." + FieldName(table, field) +
                                    " 的公式循环引用了自己",
                                kdmeSchema);
        }
        mark = 1;
        TExprDeps deps = formula->Dependencies();
        for (int f : deps.LocalFields) visit(table, f);
        for (auto& g : deps.Globals) visit(g.Table, g.Field);
        for (auto& v : deps.Vias) visit(v.Table, v.Field);
        for (auto& sum : formula->Sums()) {
            TExprDeps inner = TExpression::NodeDependencies(sum.Term);
            TExprDeps cond = TExpression::NodeDependencies(sum.Condition);
            for (auto* d : {&inner, &cond}) {
                for (int f : d->LocalFields) visit(sum.Table, f);
                for (auto& g : d->Globals) visit(g.Table, g.Field);
                for (auto& v : d->Vias) visit(v.Table, v.Field);
            }
        }
        mark = 2;
    };
    for (std::size_t t = 0; t < Tables.size(); ++t)
        for (std::size_t f = 0; f < marks[t].size(); ++f)
            visit(static_cast<int>(t), static_cast<int>(f));
}

void TKDMDatabaseImpl::Changed()
{
    if (Owner && Owner->UpdateLevel() == 0 && Aggregates.Pending())
        Aggregates.Refresh(true);
}
