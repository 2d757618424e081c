/*
 * Records and replays a model's edits. The tables call Written, Added and Deleted, and Push turns
 * each call into an entry that holds the record by reference, plus the database's index in the
 * model and the table's index. Undo walks the entries from last to first and Redo from first to
 * last. Both go through Replay, which exchanges the entry's value with what is stored, so one
 * entry can be played in either direction. Both run inside the model's BeginUpdate/EndUpdate and
 * refuse to run while any log is recording on the model.
 */
#include "KDMChangeLog.h"

#include <utility>

#include "KDMModelImpl.h"
#include "KDMTableImpl.h"

TKDMChangeLogImpl::TKDMChangeLogImpl(TKDMModelImpl* model) : Model(model) {}

TKDMChangeLogImpl::~TKDMChangeLogImpl()
{
    // A log destroyed while it is the model's recording log detaches itself, so the model keeps no
    // pointer to it.
    if (Model->Recording == this)
        Model->Recording = nullptr;
}

std::size_t TKDMChangeLogImpl::MemorySize() const
{
    std::size_t size = sizeof(*this) + Entries.capacity() * sizeof(TEntry);
    for (const TEntry& entry : Entries) {
        // Texts longer than a cell holds live on the heap.
        std::size_t text = entry.Value.Kind() == TKDMCell::ckText ? entry.Value.GetText().size() : 0;
        // Only texts longer than 15 bytes, the cell's inline limit, add heap memory beyond the
        // entry itself.
        if (text > 15)
            size += text;
    }
    return size;
}

void TKDMChangeLogImpl::Push(TKDMTableImpl* table, TKDMRecordImpl* record, std::int32_t op,
                             TKDMCell value)
{
    std::size_t database = 0;
    // The database is found by a linear search for the table's owner. If none matches, the index
    // equals the database count, and TableOf rejects the entry when it is replayed.
    while (database < Model->Databases.size() && Model->Databases[database].Get() != table->Owner)
        ++database;
    Entries.push_back({TKDMPtr<TKDMRecordImpl>(record), op, static_cast<std::uint16_t>(database),
                       static_cast<std::uint16_t>(table->Index), std::move(value)});
}

void TKDMChangeLogImpl::Written(TKDMTableImpl* table, TKDMRecordImpl* record, int field,
                                const TKDMCell& old)
{
    Push(table, record, field, old);
}

void TKDMChangeLogImpl::Added(TKDMTableImpl* table, TKDMRecordImpl* record,
                              std::int64_t nextIdBefore)
{
    Push(table, record, AddedOp, TKDMCell::Integer(nextIdBefore));
}

void TKDMChangeLogImpl::Deleted(TKDMTableImpl* table, TKDMRecordImpl* record)
{
    Push(table, record, DeletedOp, TKDMCell());
}

TKDMTableImpl& TKDMChangeLogImpl::TableOf(const TEntry& entry) const
{
    // Indices beyond the model's current databases or tables throw kdmeRecordState instead of
    // indexing out of range.
    if (entry.Database >= Model->Databases.size() ||
        entry.Table >= Model->Databases[entry.Database]->Tables.size()) {
        throw EKDMException("修改记录所属的表已不存在", kdmeRecordState);
    }
    return *Model->Databases[entry.Database]->Tables[entry.Table];
}

void TKDMChangeLogImpl::SwapNextId(TKDMTableImpl& table, TEntry& entry)
{
    // Example: a record added when NextId was 5 leaves NextId at 6 and logs 5. Undoing swaps them,
    // so the table goes back to 5 and the entry holds 6; redoing swaps them again.
    std::int64_t other = entry.Value.GetInteger();
    entry.Value = TKDMCell::Integer(table.NextId);
    table.NextId = other;
}

void TKDMChangeLogImpl::Replay(TEntry& entry, bool forward)
{
    TKDMTableImpl& table = TableOf(entry);
    TKDMRecordImpl* record = entry.Record.Get();
    switch (entry.Field) {
        case AddedOp:
            if (forward) {
                table.Relink(record);
                SwapNextId(table, entry);
            } else {
                table.Unlink(record);
                SwapNextId(table, entry);
            }
            break;
        case DeletedOp:
            if (forward)
                table.Unlink(record);
            else
                table.Relink(record);
            break;
        default:
            // SwapCell exchanges the stored value with the logged one, so after an undo the entry
            // holds the value that redo must restore.
            table.SwapCell(record, entry.Field, entry.Value);
            break;
    }
}

void TKDMChangeLogImpl::Undo()
{
    if (Undone || Model->Recording)
        throw EKDMException("修改记录无法撤销", kdmeRecordState);
    Model->BeginUpdate();
    try {
        // Reverse order matters when one field was written several times: the earliest entry holds
        // the original value and must be replayed last.
        for (auto entry = Entries.rbegin(); entry != Entries.rend(); ++entry) Replay(*entry, false);
    } catch (...) {
        // If a replay throws, the update bracket is still closed and Undone keeps its old value.
        Model->EndUpdate();
        throw;
    }
    Undone = true;
    Model->EndUpdate();
}

void TKDMChangeLogImpl::Redo()
{
    if (!Undone || Model->Recording)
        throw EKDMException("修改记录无法重做", kdmeRecordState);
    Model->BeginUpdate();
    try {
        // Forward order replays the writes as they happened, so the last written value ends up
        // stored.
        for (TEntry& entry : Entries) Replay(entry, true);
    } catch (...) {
        Model->EndUpdate();
        throw;
    }
    Undone = false;
    Model->EndUpdate();
}
