/*
 * Holds a table's records in Order, the order of adding; a deleted record leaves a null hole until
 * Compact closes the gaps and renumbers Position. Link and Unlink keep the lazily built per-field
 * indexes, the database's aggregates and the change log in step with adding and removing. Store
 * does the same for each cell write and then notifies the field-change handlers. Detach cuts the
 * table off from its database, after which every call that runs CheckAlive throws.
 */
#include "KDMTableImpl.h"

#include <algorithm>
#include <limits>

#include "KDMChangeLog.h"
#include "KDMConvert.h"
#include "KDMDatabaseImpl.h"
#include "KDMModelImpl.h"
#include "KDMViewImpl.h"

TKDMTableImpl::TKDMTableImpl(TKDMDatabaseImpl* owner, int index,
                             std::shared_ptr<const TKDMTableSchema> schema)
    : Owner(owner), Index(index), Schema(std::move(schema))
{
    // Formulas, aggregate flags and indexes each hold one entry per field.
    Formulas.resize(Schema->Info.Fields.size());
    IsAggregate.assign(Schema->Info.Fields.size(), false);
    Indexes.resize(Schema->Info.Fields.size());
}

TKDMTableImpl::~TKDMTableImpl()
{
    Detach();
}

void TKDMTableImpl::Detach()
{
    std::vector<TKDMRecordImpl*> records;
    // Order is swapped out and the indexes are dropped before any record is released, since the
    // indexes hold raw record pointers.
    records.swap(Order);
    for (auto& index : Indexes) index.reset();
    Owner = nullptr;
    Handlers.clear();
    for (TKDMRecordImpl* r : records) {
        if (!r)
            continue;
        // With Owner cleared, the record reports InTable as false.
        r->Owner = nullptr;
        r->Release();
    }
    DeletedCount = 0;
}

void TKDMTableImpl::CheckAlive() const
{
    if (!Owner)
        throw EKDMException("表 " + Name() + " 已随模型关闭", kdmeRecordState);
}

const TKDMFieldInfo& TKDMTableImpl::FieldInfo(int index) const
{
    if (index < 0 || index >= FieldCount()) {
        throw EKDMException("表 " + Name() + " 没有第 " + std::to_string(index) + " 个字段",
                            kdmeNoSuchField);
    }
    return Schema->Info.Fields[index];
}

TKDMPtr<IKDMRecord> TKDMTableImpl::NewRecord()
{
    CheckAlive();
    if (Owner->Owner)
        Owner->Owner->EnsurePrepared();
    auto* record = TKDMRecordImpl::Make(this, Schema);
    // The record is not in the table yet. PendingOwner keeps the table alive until AddRecord takes
    // it back.
    record->PendingOwner = TKDMPtr<IKDMTable>(this);
    return TKDMPtr<IKDMRecord>(record);
}

void TKDMTableImpl::Link(TKDMRecordImpl* record)
{
    record->Added = true;
    record->Sequence = NextSequence++;
    record->Slot = NextSlot++;
    record->Position = static_cast<int>(Order.size());
    // A blank id takes NextId, while an explicit integer at or above it moves NextId past it. With
    // NextId 5, id 9 sets NextId to 10, and id 3 leaves it at 5.
    if (Schema->AutoIdField >= 0) {
        TKDMCell& id = record->Cells[Schema->CellOf[Schema->AutoIdField]];
        if (id.IsNull()) {
            id = TKDMCell::Integer(NextId++);
        } else if (id.Kind() == TKDMCell::ckInteger && id.GetInteger() >= NextId) {
            NextId = id.GetInteger() + 1;
        }
    }
    Order.push_back(record);
    // This reference belongs to the table and is dropped in Unlink or Detach.
    record->AddRef();
    for (auto& index : Indexes) {
        if (index)
            index->Insert(record);
    }
}

void TKDMTableImpl::AddRecord(IKDMRecord* record)
{
    CheckAlive();
    auto* r = dynamic_cast<TKDMRecordImpl*>(record);
    // Rejects records of another table, another record class, or records already added.
    if (!r || r->Owner != this || r->Added) {
        throw EKDMException("只能把本表新建且尚未加入的记录加入表 " + Name(), kdmeRecordState);
    }
    if (Owner->Owner && Owner->Owner->ReadOnly) {
        throw EKDMException("模型是只读的，不能加入记录", kdmeReadOnly);
    }
    if (Owner->Owner)
        Owner->Owner->EnsurePrepared();
    if (Schema->AutoIdField >= 0) {
        // Numbers are never handed out twice, so the last one cannot be used at all.
        const TKDMCell& id = r->Cells[Schema->CellOf[Schema->AutoIdField]];
        constexpr auto last = std::numeric_limits<std::int64_t>::max();
        // With NextId at the maximum, or an explicit id equal to it, Link would have to push
        // NextId past the int64 range.
        if ((id.IsNull() && NextId == last) ||
            (id.Kind() == TKDMCell::ckInteger && id.GetInteger() == last)) {
            throw EKDMException("表 " + Name() + " 的记录编号超出范围", kdmeRecordState);
        }
    }
    // Holds the table until this call ends, since the record no longer does.
    TKDMPtr<IKDMTable> keep = std::move(r->PendingOwner);
    // The counter is read before Link can advance it, so the log sees its earlier value.
    std::int64_t nextId = NextId;
    Link(r);
    Owner->Aggregates.Added(this, r);
    if (TKDMChangeLogImpl* log = Recording())
        log->Added(this, r, nextId);
    Owner->Changed();
}

// Puts a record back with a fresh Sequence, Slot and Position, without the read-only check or a
// log entry.
void TKDMTableImpl::Relink(TKDMRecordImpl* record)
{
    CheckAlive();
    record->Owner = this;
    Link(record);
    Owner->Aggregates.Added(this, record);
    Owner->Changed();
}

TKDMChangeLogImpl* TKDMTableImpl::Recording() const
{
    return Owner && Owner->Owner ? Owner->Owner->Recording : nullptr;
}

// Appends a loaded record without touching aggregates, the change log or the change notice.
void TKDMTableImpl::AppendLoaded(TKDMRecordImpl* record)
{
    record->PendingOwner = nullptr;
    Link(record);
}

void TKDMTableImpl::DeleteRecord(TKDMRecordImpl* record)
{
    CheckAlive();
    if (Owner->Owner && Owner->Owner->ReadOnly) {
        throw EKDMException("模型是只读的，不能删除记录", kdmeReadOnly);
    }
    // Logged before Unlink, while the record still holds its place.
    if (TKDMChangeLogImpl* log = Recording())
        log->Deleted(this, record);
    Unlink(record);
}

void TKDMTableImpl::Unlink(TKDMRecordImpl* record)
{
    CheckAlive();
    // The table's reference is released below, so this one keeps the record alive until the
    // function ends.
    TKDMPtr<TKDMRecordImpl> keep(record);
    Owner->Aggregates.Removing(this, record);
    // Remove finds the entry by the record's current key, so the indexes are updated before
    // anything else.
    for (auto& index : Indexes) {
        if (index)
            index->Remove(record);
    }
    // Leaves a hole instead of erasing, so the other records keep their Position until Compact.
    Order[record->Position] = nullptr;
    ++DeletedCount;
    record->Owner = nullptr;
    record->Release();  // the table's reference
    Owner->Aggregates.Removed(this, record);
    Owner->Changed();
}

void TKDMTableImpl::Compact()
{
    if (DeletedCount == 0)
        return;
    // Order [a, null, c] becomes [a, c], and c's Position goes from 2 to 1.
    std::erase(Order, nullptr);
    for (std::size_t i = 0; i < Order.size(); ++i) Order[i]->Position = static_cast<int>(i);
    DeletedCount = 0;
}

int TKDMTableImpl::RecordCount() const
{
    return static_cast<int>(Order.size()) - DeletedCount;
}

TKDMRecordImpl* TKDMTableImpl::LiveRecordAt(int index)
{
    // Compacting first makes index count only live records, so index 1 in [a, null, c] is c.
    Compact();
    if (index < 0 || index >= static_cast<int>(Order.size()))
        return nullptr;
    return Order[index];
}

TKDMPtr<IKDMRecord> TKDMTableImpl::RecordAt(int index)
{
    CheckAlive();
    TKDMRecordImpl* record = LiveRecordAt(index);
    if (!record) {
        throw EKDMException("表 " + Name() + " 没有第 " + std::to_string(index) + " 条记录（共 " +
                                std::to_string(RecordCount()) + " 条）",
                            kdmeRecordState);
    }
    return TKDMPtr<IKDMRecord>(record);
}

TKDMRecordImpl* TKDMTableImpl::FirstRecord()
{
    return LiveRecordAt(0);
}

TKDMRecordIndex& TKDMTableImpl::IndexOf(int field)
{
    auto& index = Indexes[field];
    if (!index) {
        // Built on the first lookup from the records then in Order; after that, Link, Unlink and
        // Store keep it current.
        index = std::make_unique<TKDMRecordIndex>(Schema->CellOf[field]);
        for (TKDMRecordImpl* r : Order)
            if (r)
                index->Insert(r);
    }
    return *index;
}

TKDMRecordImpl* TKDMTableImpl::FindFirst(int field, const TKDMCell& key)
{
    // Stored fields use the index, which returns the earliest added match.
    if (Schema->CellOf[field] >= 0)
        return IndexOf(field).FindFirst(key);
    // Computed fields are not indexed: compare each record's value.
    auto* database = Owner;
    for (TKDMRecordImpl* r : Order) {
        if (!r)
            continue;
        // Records whose value fails to evaluate or convert are skipped; the scan returns the first
        // match in Order.
        TExprValue value = database->FieldValue(Index, r, field);
        if (value.Kind == TExprValue::evError)
            continue;
        try {
            if (KDMKeysEqual(KDMCellFromValue(Schema->Info.Fields[field], value), key))
                return r;
        } catch (const EKDMException&) {
        }
    }
    return nullptr;
}

TKDMPtr<IKDMRecord> TKDMTableImpl::FindRecord(const std::string& fieldName,
                                              const std::string& value)
{
    CheckAlive();
    int field = Schema->FieldIndex(fieldName);
    if (field < 0)
        throw EKDMException("表 " + Name() + " 没有字段 " + fieldName, kdmeNoSuchField);
    if (Owner->Owner)
        Owner->Owner->EnsurePrepared();
    TKDMCell key;
    try {
        key = KDMCellFromText(Schema->Info.Fields[field], value);
    } catch (const EKDMException&) {
        return nullptr;  // a value of another type equals no record
    }
    return TKDMPtr<IKDMRecord>(FindFirst(field, key));
}

TKDMPtr<IKDMView> TKDMTableImpl::DefaultView()
{
    CheckAlive();
    return TKDMPtr<IKDMView>(new TKDMViewImpl(this));
}

TKDMPtr<IKDMDatabase> TKDMTableImpl::Database() const
{
    return TKDMPtr<IKDMDatabase>(Owner);
}

TKDMPtr<IKDMModel> TKDMTableImpl::Model() const
{
    return Owner ? Owner->Model() : nullptr;
}

void TKDMTableImpl::WriteCell(TKDMRecordImpl* record, int field, TKDMCell value)
{
    CheckAlive();
    TKDMCell& cell = record->Cells[Schema->CellOf[field]];
    // Writing an equal value does nothing: no log entry, index update or notice.
    if (cell.SameAs(value))
        return;
    // A record not yet added has no index entries or aggregates, so the cell is set directly.
    if (!record->Added) {
        cell = std::move(value);
        return;
    }
    if (Owner->Owner && Owner->Owner->ReadOnly) {
        throw EKDMException("模型是只读的，不能写入字段 " + Schema->Info.Fields[field].Name,
                            kdmeReadOnly);
    }
    // The log receives the old cell before Store swaps it out.
    if (TKDMChangeLogImpl* log = Recording())
        log->Written(this, record, field, cell);
    Store(record, field, value);
}

// Stores the value without the read-only check or a log entry; the cell's former value comes back
// in value.
void TKDMTableImpl::SwapCell(TKDMRecordImpl* record, int field, TKDMCell& value)
{
    CheckAlive();
    Store(record, field, value);
}

void TKDMTableImpl::Store(TKDMRecordImpl* record, int field, TKDMCell& value)
{
    TKDMCell& cell = record->Cells[Schema->CellOf[field]];
    // Handlers run by Notify may release the record, so a reference is held here.
    TKDMPtr<TKDMRecordImpl> keep(record);
    // The index entry is removed under the old key and reinserted under the new one, and the
    // aggregates see the cell before and after the swap.
    TKDMRecordIndex* index = Indexes[field].get();
    if (index)
        index->Remove(record);
    Owner->Aggregates.BeforeWrite(this, record, field);
    std::swap(cell, value);
    if (index)
        index->Insert(record);
    Owner->Aggregates.AfterWrite(this, record, field);
    Notify(record, field);
    // Owner is tested again because handlers ran in between.
    if (Owner)
        Owner->Changed();
}

void TKDMTableImpl::Notify(TKDMRecordImpl* record, int field)
{
    if (Handlers.empty())
        return;
    TKDMFieldChange change{record, Schema->Info.Fields[field].Name};
    // A handler may add or remove handlers; call those present now and still present.
    // Tables have a handful of handlers, so the copy usually stays off the heap.
    constexpr std::size_t Few = 8;
    // With 3 handlers the copy lives in few; with 10 it goes into many.
    IKDMFieldChangedHandler* few[Few];
    std::vector<IKDMFieldChangedHandler*> many;
    IKDMFieldChangedHandler** handlers = few;
    std::size_t count = Handlers.size();
    if (count <= Few) {
        std::copy(Handlers.begin(), Handlers.end(), few);
    } else {
        many = Handlers;
        handlers = many.data();
    }
    for (std::size_t i = 0; i < count; ++i) {
        // A handler removed earlier in this pass is skipped, and one added during the pass waits
        // for the next change.
        if (std::find(Handlers.begin(), Handlers.end(), handlers[i]) != Handlers.end())
            handlers[i]->FieldChanged(change);
    }
}

bool TKDMTableImpl::HasHandler(IKDMFieldChangedHandler* handler) const
{
    return std::find(Handlers.begin(), Handlers.end(), handler) != Handlers.end();
}

void TKDMTableImpl::AddHandler(IKDMFieldChangedHandler* handler)
{
    // Null and already-registered handlers are ignored, so each handler is called once per change.
    if (handler && !HasHandler(handler))
        Handlers.push_back(handler);
}

void TKDMTableImpl::RemoveHandler(IKDMFieldChangedHandler* handler)
{
    std::erase(Handlers, handler);
}
