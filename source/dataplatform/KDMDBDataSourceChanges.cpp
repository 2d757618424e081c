// How the table follows the engine: field changes repaint their rows (gathered and told
// once per batch of writes), keep the totals and follow subdivisions as they come and go.
#include <QMetaObject>
#include <utility>

#include "KDMDBDataSource.h"

// ---------------------------------------------------------------------------
// Notifications

void TKDMDBDataSource::FieldChanged(const TKDMFieldChange& change)
{
    // A view that cannot follow must not fail the write that notified it.
    try {
        IKDMTable* table = change.Record->Table().Get();
        if (table == Squares.Get())
            SquareChanged(change.Record, change.FieldName);
        else if (table == Children.Get())
            ChildSquareChanged(change.Record);
        else if (table == Project.Get())
            ProjectChanged(change.FieldName);
    } catch (const EKDMException&) {
    }
}

void TKDMDBDataSource::SquareChanged(IKDMRecord* record, const std::string& fieldName)
{
    const int row = SquareRowOf(record);
    if (row < 0)
        return;
    const int field = Squares->FieldIndex(fieldName);
    if (field >= 0 && field == ChildRowField) {
        ChildRowChanged(row, record);
    } else if (PendingParents.count(row) != 0 && InsertChildren(row, record)) {
        // Subdivide writes the square again once its children are in the table.
        PendingParents.erase(row);
    }
    if (Totals.Affects(field)) {
        Totals.Update(row, record);
        EmitTotalChanged();
    }
    const QModelIndex first = index(row, 0);
    EmitRowChanged(first);
    // Computed fields of the children may read their square.
    if (int children = rowCount(first); children > 0)
        PendingChildRows[row].Add(0, children - 1);
    QueueFlush();
}

void TKDMDBDataSource::ChildSquareChanged(IKDMRecord* record)
{
    auto found = ChildPositions.find(record);
    if (found == ChildPositions.end())
        return;
    EmitRowChanged(index(found->second.second, 0, index(found->second.first, 0)));
}

void TKDMDBDataSource::ProjectChanged(const std::string& fieldName)
{
    if (KDMSameFieldName(fieldName, ColCountField)) {
        if (auto project = ProjectRecord()) {
            try {
                GridColumns = static_cast<int>(project->FieldByName(ColCountField)->AsInteger());
            } catch (const EKDMException&) {
                GridColumns = 0;
            }
        }
    }
    const bool used =
        std::any_of(ProjectFieldsUsed.begin(), ProjectFieldsUsed.end(),
                    [&](const std::string& name) { return KDMSameFieldName(name, fieldName); });
    if (!used)
        return;
    // A computed sum may read the project; the sums are then taken afresh.
    if (Totals.HasComputedTerms()) {
        Totals.Reset(*Squares, SquareRows);
        EmitTotalChanged();
    }
    if (rowCount() == 0 || columnCount() == 0)
        return;
    // One range for the top level; views repaint only the rows they show.
    PendingTopRows.Add(0, rowCount() - 1);
    for (const auto& [row, records] : ChildRecords)
        PendingChildRows[row].Add(0, static_cast<int>(records.size()) - 1);
    QueueFlush();
}

void TKDMDBDataSource::EmitRowChanged(const QModelIndex& first)
{
    if (!first.isValid())
        return;
    if (first.parent().isValid())
        PendingChildRows[first.parent().row()].Add(first.row(), first.row());
    else
        PendingTopRows.Add(first.row(), first.row());
    QueueFlush();
}

void TKDMDBDataSource::EmitTotalChanged()
{
    if (ShowTotal) {
        PendingTopRows.Add(TotalRowIndex(), TotalRowIndex());
        QueueFlush();
    }
}

// A recomputation of the whole grid writes every square several times. A view looks each
// changed row up in its own item list, so the rows are gathered and told once the writes
// are done, as one range per parent, before anything is painted.
void TKDMDBDataSource::QueueFlush()
{
    if (FlushQueued)
        return;
    FlushQueued = true;
    QMetaObject::invokeMethod(this, &TKDMDBDataSource::FlushChanges, Qt::QueuedConnection);
}

void TKDMDBDataSource::FlushChanges()
{
    FlushQueued = false;
    const int last = columnCount() - 1;
    TRowRange top = std::exchange(PendingTopRows, TRowRange());
    auto children = std::exchange(PendingChildRows, {});
    if (last < 0)
        return;
    if (!top.Empty() && top.Last < rowCount())
        emit dataChanged(index(top.First, 0), index(top.Last, last));
    for (const auto& [row, range] : children) {
        QModelIndex parent = index(row, 0);
        if (!range.Empty() && parent.isValid() && range.Last < rowCount(parent))
            emit dataChanged(index(range.First, 0, parent), index(range.Last, last, parent));
    }
}

// ---------------------------------------------------------------------------
// Subdivisions. Subdividing writes ChildRow before it adds the children; removing a
// subdivision deletes them before it writes ChildRow 0.

void TKDMDBDataSource::ChildRowChanged(int row, IKDMRecord* record)
{
    std::int64_t n = 0;
    try {
        n = record->FieldAt(ChildRowField)->AsInteger();
    } catch (const EKDMException&) {
    }
    PendingParents.erase(row);
    if (ChildRecords.count(row) != 0)
        RemoveChildren(row);
    if (n > 0 && !InsertChildren(row, record)) {
        PendingParents.insert(row);
        ScheduleResolve();
    }
}

std::vector<TKDMPtr<IKDMRecord>> TKDMDBDataSource::FindChildren(IKDMRecord* record, int n) const
{
    std::vector<TKDMPtr<IKDMRecord>> records;
    if (n <= 0 || n > MaxSubdivision || NameField < 0 || ChildNameField < 0)
        return records;
    const std::string& nameField = Children->FieldInfo(ChildNameField).Name;
    const std::string name = record->FieldAt(NameField)->AsString();
    records.reserve(static_cast<std::size_t>(n) * n);
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            auto child = Children->FindRecord(
                nameField, name + ":" + std::to_string(i) + "_" + std::to_string(j));
            if (!child)
                return {};
            records.push_back(std::move(child));
        }
    }
    return records;
}

bool TKDMDBDataSource::InsertChildren(int row, IKDMRecord* record)
{
    // Rows gathered so far name places that move now.
    FlushChanges();
    if (ChildRowField < 0)
        return false;
    std::int64_t n = 0;
    try {
        n = record->FieldAt(ChildRowField)->AsInteger();
    } catch (const EKDMException&) {
        return false;
    }
    if (n <= 0 || n > MaxSubdivision)
        return false;
    auto records = FindChildren(record, static_cast<int>(n));
    if (records.empty())
        return false;
    beginInsertRows(index(row, 0), 0, static_cast<int>(records.size()) - 1);
    for (int i = 0; i < static_cast<int>(records.size()); ++i)
        ChildPositions[records[i].Get()] = {row, i};
    ChildRecords[row] = std::move(records);
    FlatGroupsValid = false;
    endInsertRows();
    return true;
}

void TKDMDBDataSource::RemoveChildren(int row)
{
    auto found = ChildRecords.find(row);
    if (found == ChildRecords.end())
        return;
    FlushChanges();
    beginRemoveRows(index(row, 0), 0, static_cast<int>(found->second.size()) - 1);
    for (const auto& child : found->second) ChildPositions.erase(child.Get());
    ChildRecords.erase(found);
    FlatGroupsValid = false;
    endRemoveRows();
}

void TKDMDBDataSource::ScheduleResolve()
{
    if (ResolveQueued)
        return;
    ResolveQueued = true;
    QMetaObject::invokeMethod(
        this, [this] { ResolvePending(); }, Qt::QueuedConnection);
}

void TKDMDBDataSource::ResolvePending()
{
    ResolveQueued = false;
    const std::set<int> pending = PendingParents;
    for (int row : pending) {
        if (row >= SquareRows)
            continue;
        try {
            if (InsertChildren(row, Squares->RecordAt(row).Get()))
                PendingParents.erase(row);
        } catch (const EKDMException&) {
            // The table went away with its model; a refresh starts over.
        }
    }
}
