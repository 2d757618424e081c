#include "KDMFieldImpl.h"

#include <new>
#include <vector>

#include "KDMConvert.h"
#include "KDMDatabaseImpl.h"
#include "KDMModelImpl.h"
#include "KDMTableImpl.h"

namespace {

// Field handles are made and dropped on every access; recycle their memory through a
// per-thread list threaded through the free blocks themselves. The list is plain data,
// so the initial-exec model reaches it without a call and it fits the static TLS room the
// loader keeps for libraries opened at run time. Blocks still listed when a thread ends
// stay allocated; the list is kept short. Not in sanitizer builds: reuse would hide
// faults there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool Recycle = false;
#else
constexpr bool Recycle = true;
#endif
struct TFreeBlock {
    TFreeBlock* Next;
};
thread_local TFreeBlock* FreeHead __attribute__((tls_model("initial-exec"))) = nullptr;
thread_local std::size_t FreeCount __attribute__((tls_model("initial-exec"))) = 0;
constexpr std::size_t KeptBlocks = 1024;

// A computed value, or the error that stopped its computation.
struct TComputed {
    TKDMCell Cell;
    bool Failed = false;
    std::string Message;
};

TComputed Compute(TKDMRecordImpl* record, int index)
{
    TComputed result;
    const auto& info = record->Schema->Info.Fields[index];
    TKDMTableImpl* table = record->Owner;
    if (info.Kind == fkNestedTable || !table || !table->Owner || !record->Added)
        return result;
    TKDMDatabaseImpl* database = table->Owner;
    if (database->Owner)
        database->Owner->EnsurePrepared();
    if (table->IsAggregate[index]) {
        result.Cell = database->Aggregates.Cached(table, record, index);
        return result;
    }
    if (!table->Formulas[index])
        return result;
    TExprValue value = table->Formulas[index]->Evaluate(*database, record);
    if (value.Kind == TExprValue::evError) {
        result.Failed = true;
        result.Message = "字段 " + info.Name + " 无法计算：" + value.Text;
        return result;
    }
    try {
        result.Cell = KDMCellFromValue(info, value);
    } catch (const EKDMException& e) {
        result.Failed = true;
        result.Message = e.what();
    }
    return result;
}

}  // namespace

void* TKDMFieldImpl::operator new(std::size_t size)
{
    if (Recycle && size == sizeof(TKDMFieldImpl) && FreeHead) {
        TFreeBlock* block = FreeHead;
        FreeHead = block->Next;
        --FreeCount;
        return block;
    }
    return ::operator new(size);
}

void TKDMFieldImpl::operator delete(void* p, std::size_t size) noexcept
{
    if (Recycle && size == sizeof(TKDMFieldImpl) && FreeCount < KeptBlocks) {
        static_assert(sizeof(TKDMFieldImpl) >= sizeof(TFreeBlock));
        FreeHead = new (p) TFreeBlock{FreeHead};
        ++FreeCount;
        return;
    }
    ::operator delete(p);
}

const TKDMFieldInfo& TKDMFieldImpl::Info() const
{
    return Rec->Schema->Info.Fields[Index];
}

TKDMPtr<IKDMRecord> TKDMFieldImpl::Record() const
{
    return TKDMPtr<IKDMRecord>(Rec.Get());
}

TKDMCell TKDMFieldImpl::Current() const
{
    int cell = Rec->Schema->CellOf[Index];
    if (cell >= 0)
        return Rec->Cells[cell];
    TComputed computed = Compute(Rec.Get(), Index);
    if (computed.Failed)
        throw EKDMException(computed.Message, kdmeConvert);
    return computed.Cell;
}

std::string TKDMFieldImpl::AsString() const
{
    int cell = Rec->Schema->CellOf[Index];
    if (cell >= 0)
        return KDMCellToString(Rec->Cells[cell]);
    // A value that cannot be computed shows as empty text; numeric reads raise its error.
    TComputed computed = Compute(Rec.Get(), Index);
    return computed.Failed ? std::string() : KDMCellToString(computed.Cell);
}

double TKDMFieldImpl::AsFloat() const
{
    return KDMCellToFloat(Info(), Current());
}

std::int64_t TKDMFieldImpl::AsInteger() const
{
    return KDMCellToInteger(Info(), Current());
}

bool TKDMFieldImpl::AsBoolean() const
{
    return KDMCellToBoolean(Info(), Current());
}

bool TKDMFieldImpl::IsNull() const
{
    int cell = Rec->Schema->CellOf[Index];
    if (cell >= 0)
        return Rec->Cells[cell].IsNull();
    TComputed computed = Compute(Rec.Get(), Index);
    return !computed.Failed && computed.Cell.IsNull();
}

void TKDMFieldImpl::Write(TKDMCell value)
{
    const auto& info = Info();
    if (Rec->Schema->CellOf[Index] < 0) {
        throw EKDMException("字段 " + info.Name + " 由模型计算，不能写入", kdmeReadOnly);
    }
    if (Rec->Owner) {
        Rec->Owner->WriteCell(Rec.Get(), Index, std::move(value));
    } else {
        throw EKDMException("表 " + Rec->Schema->Info.Name + " 的记录已删除，不能写入",
                            kdmeRecordState);
    }
}

void TKDMFieldImpl::SetAsString(const std::string& value)
{
    Write(KDMCellFromText(Info(), value));
}

void TKDMFieldImpl::SetAsFloat(double value)
{
    Write(KDMCellFromFloat(Info(), value));
}

void TKDMFieldImpl::SetAsInteger(std::int64_t value)
{
    Write(KDMCellFromInteger(Info(), value));
}

void TKDMFieldImpl::SetAsBoolean(bool value)
{
    Write(KDMCellFromBoolean(Info(), value));
}

void TKDMFieldImpl::SetNull(bool empty)
{
    // SetNull(false) has nothing to restore: the field keeps what it holds.
    if (empty)
        Write(TKDMCell());
}
