/*
 * Builds records whose cells sit in the same allocation, right after the record object. Make
 * reserves the block, the constructor fills the cells from the schema's defaults, and the
 * destructor and the class's operator delete take them down. Field objects are made fresh on each
 * lookup.
 */
#include "KDMRecordImpl.h"

#include <new>

#include "KDMFieldImpl.h"
#include "KDMTableImpl.h"

// Without this, the cells placed right after the record could be misaligned.
static_assert(sizeof(TKDMRecordImpl) % alignof(TKDMCell) == 0);

TKDMRecordImpl* TKDMRecordImpl::Make(TKDMTableImpl* owner,
                                     std::shared_ptr<const TKDMTableSchema> schema)
{
    std::size_t cells = static_cast<std::size_t>(schema->CellCount);
    // A schema with 3 cells allocates sizeof(TKDMRecordImpl) plus 3 cells in one block. If the
    // constructor throws, the block is freed here.
    void* memory = ::operator new(sizeof(TKDMRecordImpl) + cells * sizeof(TKDMCell));
    try {
        return new (memory) TKDMRecordImpl(owner, std::move(schema));
    } catch (...) {
        ::operator delete(memory);
        throw;
    }
}

TKDMRecordImpl::TKDMRecordImpl(TKDMTableImpl* owner, std::shared_ptr<const TKDMTableSchema> schema)
    : Owner(owner), Schema(std::move(schema)), Cells(reinterpret_cast<TKDMCell*>(this + 1))
{
    // Counts the cells built so far, so a failing copy destroys only those, newest first.
    int made = 0;
    try {
        for (; made < Schema->CellCount; ++made)
            new (&Cells[made]) TKDMCell(Schema->Defaults[made]);
    } catch (...) {
        while (made > 0) Cells[--made].~TKDMCell();
        throw;
    }
}

TKDMRecordImpl::~TKDMRecordImpl()
{
    for (int i = 0; i < Schema->CellCount; ++i) Cells[i].~TKDMCell();
}

TKDMPtr<IKDMField> TKDMRecordImpl::FindField(const std::string& name)
{
    int index = Schema->FieldIndex(name);
    if (index < 0)
        return nullptr;
    return TKDMPtr<IKDMField>(new TKDMFieldImpl(this, index));
}

TKDMPtr<IKDMField> TKDMRecordImpl::FieldByName(const std::string& name)
{
    auto field = FindField(name);
    if (!field) {
        throw EKDMException("表 " + Schema->Info.Name + " 没有字段 " + name, kdmeNoSuchField);
    }
    return field;
}

int TKDMRecordImpl::FieldCount() const
{
    return static_cast<int>(Schema->Info.Fields.size());
}

TKDMPtr<IKDMField> TKDMRecordImpl::FieldAt(int index)
{
    if (index < 0 || index >= FieldCount()) {
        throw EKDMException(
            "表 " + Schema->Info.Name + " 没有第 " + std::to_string(index) + " 个字段",
            kdmeNoSuchField);
    }
    return TKDMPtr<IKDMField>(new TKDMFieldImpl(this, index));
}

TKDMPtr<IKDMTable> TKDMRecordImpl::Table() const
{
    return TKDMPtr<IKDMTable>(Owner);
}

void TKDMRecordImpl::Delete()
{
    if (!InTable()) {
        throw EKDMException("表 " + Schema->Info.Name + " 的记录不在表中，无法删除",
                            kdmeRecordState);
    }
    Owner->DeleteRecord(this);
}
