/*
 * Keeps running sums of chosen fields over the grid's rows, with an optional boolean field
 * deciding which rows count. Configure sets the terms, Reset reads every row once, and Update
 * re-reads one changed row, taking out its old value and adding the new one so no full rescan is
 * needed. Total finds a sum by its display column and gives 0 for a column without one.
 */
#include "KDMGridTotals.h"

namespace {

double NumberOf(IKDMRecord* record, int field)
{
    try {
        return record->FieldAt(field)->AsFloat();
    } catch (const EKDMException&) {
        return 0;  // a text that is no number adds nothing
    }
}

bool FlagOf(IKDMRecord* record, int field)
{
    try {
        return record->FieldAt(field)->AsBoolean();
    } catch (const EKDMException&) {
        return false;
    }
}

}  // namespace

void TKDMGridTotals::Configure(std::vector<TTerm> terms, int filterField, int fieldCount)
{
    Sums.clear();
    Counted.clear();
    // Marks the fields whose change can alter a total; Affects answers from it, and says yes for
    // any field once a term is Computed.
    Relevant.assign(static_cast<std::size_t>(fieldCount), 0);
    Filter = filterField;
    Computed = false;
    for (const TTerm& term : terms) {
        auto sum = std::make_unique<TSum>();
        sum->Term = term;
        Relevant[term.Field] = 1;
        Computed = Computed || term.Computed;
        Sums.push_back(std::move(sum));
    }
    if (Filter >= 0)
        Relevant[Filter] = 1;
}

bool TKDMGridTotals::Affects(int field) const
{
    return !Sums.empty() && (Computed || (field >= 0 && Relevant[field] != 0));
}

void TKDMGridTotals::Reset(IKDMTable& table, int rows)
{
    if (Sums.empty())
        return;
    Counted.assign(static_cast<std::size_t>(rows), 0);
    for (auto& sum : Sums) {
        sum->Values.assign(static_cast<std::size_t>(rows), 0.0);
        sum->Sum.Clear();
    }
    for (int row = 0; row < rows; ++row) Read(row, table.RecordAt(row).Get(), true);
}

void TKDMGridTotals::Update(int row, IKDMRecord* record)
{
    // Rows outside the range that Reset prepared are ignored.
    if (row >= 0 && row < static_cast<int>(Counted.size()))
        Read(row, record, false);
}

void TKDMGridTotals::Read(int row, IKDMRecord* record, bool first)
{
    const bool counted = Filter < 0 || FlagOf(record, Filter);
    // On the first read nothing has been added yet, so Counted is not consulted; later, a stored
    // value is taken out only if the row was counted before.
    const bool wasCounted = !first && Counted[row] != 0;
    for (auto& sum : Sums) {
        double& stored = sum->Values[row];
        if (wasCounted)
            sum->Sum.Subtract(stored);
        stored = NumberOf(record, sum->Term.Field);
        if (counted)
            sum->Sum.Add(stored);
    }
    Counted[row] = counted ? 1 : 0;
}

double TKDMGridTotals::Total(int column) const
{
    for (const auto& sum : Sums) {
        if (sum->Term.Column == column)
            return sum->Sum.Value();
    }
    return 0;
}
