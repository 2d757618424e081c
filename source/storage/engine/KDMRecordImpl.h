// A record: the stored values of one row, held by its table in the order of adding.
#pragma once

#include <cstdint>
#include <memory>

#include "KDMCell.h"
#include "KDMRefCounted.h"
#include "KDMTableSchema.h"

class TKDMTableImpl;

class TKDMRecordImpl final : public TKDMRefCounted<IKDMRecord> {
public:
    // Records are made here: the cells follow the record in one block of memory.
    static TKDMRecordImpl* Make(TKDMTableImpl* owner,
                                std::shared_ptr<const TKDMTableSchema> schema);
    static void operator delete(void* p) noexcept { ::operator delete(p); }

    TKDMPtr<IKDMField> FieldByName(const std::string& name) override;
    TKDMPtr<IKDMField> FindField(const std::string& name) override;
    int FieldCount() const override;
    TKDMPtr<IKDMField> FieldAt(int index) override;
    TKDMPtr<IKDMTable> Table() const override;
    bool InTable() const override { return Added && Owner; }
    void Delete() override;

    // The table's side.
    TKDMTableImpl* Owner;  // null once the record has left its table for good
    std::shared_ptr<const TKDMTableSchema> Schema;
    TKDMCell* Cells;                  // CellCount cells right after the record
    TKDMPtr<IKDMTable> PendingOwner;  // keeps the table alive until the record is added
    std::int64_t Sequence = 0;        // order of adding
    int Slot = -1;                    // stable number within the table, from adding on
    int Position = -1;                // place in the table's order, kept by the table
    bool Added = false;

private:
    TKDMRecordImpl(TKDMTableImpl* owner, std::shared_ptr<const TKDMTableSchema> schema);
    ~TKDMRecordImpl() override;
};
