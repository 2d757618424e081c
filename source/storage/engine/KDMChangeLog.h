// A model's change log: each field write with the value it replaced, each record added
// (with the automatic number before it) or deleted, in the order they happened. Undo and
// Redo swap the logged values with the stored ones, so one entry serves both directions.
#pragma once

#include <cstdint>
#include <vector>

#include "KDMCell.h"
#include "KDMRecordImpl.h"
#include "KDMRefCounted.h"

class TKDMModelImpl;
class TKDMTableImpl;

class TKDMChangeLogImpl final : public TKDMRefCounted<IKDMChangeLog> {
public:
    explicit TKDMChangeLogImpl(TKDMModelImpl* model);

    void Undo() override;
    void Redo() override;
    std::size_t ChangeCount() const override { return Entries.size(); }
    std::size_t MemorySize() const override;

    // The tables' side, while the log records. Written is called before the cell changes.
    void Written(TKDMTableImpl* table, TKDMRecordImpl* record, int field, const TKDMCell& old);
    void Added(TKDMTableImpl* table, TKDMRecordImpl* record, std::int64_t nextIdBefore);
    void Deleted(TKDMTableImpl* table, TKDMRecordImpl* record);

private:
    ~TKDMChangeLogImpl() override;

    static constexpr std::int32_t AddedOp = -1;
    static constexpr std::int32_t DeletedOp = -2;
    struct TEntry {
        TKDMPtr<TKDMRecordImpl> Record;
        std::int32_t Field;  // the field written, or AddedOp / DeletedOp
        std::uint16_t Database, Table;
        TKDMCell Value;  // the other side's value; the other side's NextId for AddedOp
    };

    TKDMTableImpl& TableOf(const TEntry& entry) const;
    void Push(TKDMTableImpl* table, TKDMRecordImpl* record, std::int32_t op, TKDMCell value);
    void Replay(TEntry& entry, bool forward);
    void SwapNextId(TKDMTableImpl& table, TEntry& entry);

    TKDMPtr<TKDMModelImpl> Model;
    std::vector<TEntry> Entries;
    bool Undone = false;
};
